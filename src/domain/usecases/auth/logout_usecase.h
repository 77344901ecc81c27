#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Signs out on the server, then always locally: stores the profile signed out (no
// user, no token, not authenticated; the last login name and a remembered password
// stay) and forgets the cookies. The local sign-out does not depend on the server:
// once an account is deleted the server answers 401, and a sign-out that stopped there
// would show the user signed out now and signed in again at the next start.
//
// Answers:
//   success true, data true                  signed out on the server and locally
//   success true, data false, failure set    signed out locally only: the server's
//                                            logout threw (unreachable, 401) or refused;
//                                            the failure is the server step's
//   success false, failure set               a local step failed (the profile could not
//                                            be read or written, the cookies could not
//                                            be deleted); the steps done stay done
class LogoutUseCase final : public UseCase<bool, NoParams> {
public:
    LogoutUseCase(std::shared_ptr<ProfileReposity> profileReposity, std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<bool>> call(NoParams params = {}) override;

private:
    // The failure of the server's logout, or nothing when the server signed out.
    QCoro::Task<FailurePtr> signOutOnServer();

    std::shared_ptr<ProfileReposity> profileReposity_;
    std::shared_ptr<UserReposity> userReposity_;
};
