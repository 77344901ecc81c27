/*
 * Reads the stored profile, strips the session from it with signedOutProfile() and saves it back.
 * When the read answers without success, nothing is written.
 */
#include "domain/usecases/auth/clear_profile_usecase.h"

#include "domain/usecases/auth/profile_sign_out.h"

ClearProfileUseCase::ClearProfileUseCase(std::shared_ptr<ProfileReposity> profileReposity)
    : profileReposity_(std::move(profileReposity))
{
}

QCoro::Task<DataResponse<bool>> ClearProfileUseCase::call(NoParams)
{
    const auto stored = co_await profileReposity_->getProfile();
    if (stored.success) {
        const Profile signedOut = signedOutProfile(stored.data.value_or(Profile()));
        co_await profileReposity_->saveProfile(signedOut);
    }
    co_return DataResponse<bool>::ok();
}
