#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/writing_marathon_reposity.h"

#include <memory>

// Sends a marathon's result to the server. A marathon the server never created (empty
// id) is refused with success false and the marathon as data, and nothing is sent.
class UpdateWritingMarathonUseCase final : public UseCase<WritingMarathon, WritingMarathonParams> {
public:
    explicit UpdateWritingMarathonUseCase(std::shared_ptr<WritingMarathonReposity> writingMarathonReposity);
    QCoro::Task<DataResponse<WritingMarathon>> call(WritingMarathonParams params) override;

private:
    std::shared_ptr<WritingMarathonReposity> writingMarathonReposity_;
};
