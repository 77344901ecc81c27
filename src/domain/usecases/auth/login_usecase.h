#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Signs in and records the sign-in in the stored profile: the local user, the user's
// desktop settings from the server, the access token, the last login name and, when
// asked, the remembered password. Does not set `authenticated`: GetProfileUseCase
// derives it. Answers the server's login answer.
class LoginUseCase final : public UseCase<User, LoginParams> {
public:
    LoginUseCase(std::shared_ptr<UserReposity> userReposity, std::shared_ptr<ProfileReposity> profileReposity);
    QCoro::Task<DataResponse<User>> call(LoginParams params) override;

private:
    std::shared_ptr<UserReposity> userReposity_;
    std::shared_ptr<ProfileReposity> profileReposity_;
};
