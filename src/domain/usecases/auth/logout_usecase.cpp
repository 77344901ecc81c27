/*
 * Runs the server logout first and holds its failure, then signs out the stored profile and clears
 * the cookies. The held failure is reported only once the local steps have succeeded; a local
 * failure takes its place.
 */
#include "domain/usecases/auth/logout_usecase.h"

#include "domain/usecases/auth/profile_sign_out.h"

LogoutUseCase::LogoutUseCase(std::shared_ptr<ProfileReposity> profileReposity,
                             std::shared_ptr<UserReposity> userReposity)
    : profileReposity_(std::move(profileReposity)), userReposity_(std::move(userReposity))
{
}

QCoro::Task<FailurePtr> LogoutUseCase::signOutOnServer()
{
    try {
        const DataResponse<void> answer = co_await userReposity_->logout();
        if (answer.success)
            co_return FailurePtr();
        // A refusal without details still needs a non-null failure, since call() reads null as
        // signed out.
        co_return answer.failure ? answer.failure : makeFailure();
    } catch (...) {
        co_return failureFromCurrentException();
    }
}

QCoro::Task<DataResponse<bool>> LogoutUseCase::call(NoParams)
{
    const FailurePtr serverFailure = co_await signOutOnServer();
    try {
        const auto stored = co_await profileReposity_->getProfile();
        // An unreadable profile is skipped, and the cookies are still cleared.
        if (stored.success) {
            const Profile signedOut = signedOutProfile(stored.data.value_or(Profile()));
            co_await profileReposity_->saveProfile(signedOut);
        }
        // Comes after the save, so a failure here leaves the profile already signed out.
        const DataResponse<bool> cleared = co_await userReposity_->clearCookies();
        if (!cleared.success)
            co_return DataResponse<bool>::fail(cleared.failure ? cleared.failure : makeFailure());
    } catch (...) {
        co_return DataResponse<bool>::fail(failureFromCurrentException());
    }
    if (serverFailure)
        co_return DataResponse<bool>{true, serverFailure, false};
    co_return DataResponse<bool>::ok(true);
}
