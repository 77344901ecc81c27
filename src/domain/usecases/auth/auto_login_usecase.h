#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Resumes the session on the server with the stored credentials. Success and data are
// both whether the server took it; any error answers success false with the error.
class AutoLoginUseCase final : public UseCase<bool, NoParams> {
public:
    explicit AutoLoginUseCase(std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<bool>> call(NoParams params = {}) override;

private:
    std::shared_ptr<UserReposity> userReposity_;
};
