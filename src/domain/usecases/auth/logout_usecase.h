#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Signs out on the server, then stores the profile signed out and forgets the cookies.
// Any error stops there and answers success false; the steps done stay done.
class LogoutUseCase final : public UseCase<bool, NoParams> {
public:
    LogoutUseCase(std::shared_ptr<ProfileReposity> profileReposity, std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<bool>> call(NoParams params = {}) override;

private:
    std::shared_ptr<ProfileReposity> profileReposity_;
    std::shared_ptr<UserReposity> userReposity_;
};
