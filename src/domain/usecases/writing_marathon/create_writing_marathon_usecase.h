#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/writing_marathon_reposity.h"

#include <memory>

// Creates a marathon on the server; the answer carries the id the server gave it.
class CreateWritingMarathonUseCase final : public UseCase<WritingMarathon, WritingMarathonParams> {
public:
    explicit CreateWritingMarathonUseCase(std::shared_ptr<WritingMarathonReposity> writingMarathonReposity);
    QCoro::Task<DataResponse<WritingMarathon>> call(WritingMarathonParams params) override;

private:
    std::shared_ptr<WritingMarathonReposity> writingMarathonReposity_;
};
