#include "domain/usecases/auth/logout_usecase.h"

#include "domain/usecases/auth/profile_sign_out.h"

LogoutUseCase::LogoutUseCase(std::shared_ptr<ProfileReposity> profileReposity,
                             std::shared_ptr<UserReposity> userReposity)
    : profileReposity_(std::move(profileReposity)), userReposity_(std::move(userReposity))
{
}

QCoro::Task<DataResponse<bool>> LogoutUseCase::call(NoParams)
{
    try {
        co_await userReposity_->logout();
        const auto stored = co_await profileReposity_->getProfile();
        if (stored.success) {
            const Profile signedOut = signedOutProfile(stored.data.value_or(Profile()));
            co_await profileReposity_->saveProfile(signedOut);
        }
        co_await userReposity_->clearCookies();
        co_return DataResponse<bool>::ok();
    } catch (...) {
        co_return DataResponse<bool>::fail(failureFromCurrentException());
    }
}
