/*
 * Reads the stored profile, recomputes its theme, first-sync and signed-in state, and returns it
 * while a detached coroutine saves the same copy.
 */
#include "domain/usecases/auth/get_profile_usecase.h"

#include "core/utils/logger.h"

namespace {

// Started and not awaited: nothing may escape it.
QCoro::Task<void> writeBack(std::shared_ptr<ProfileReposity> reposity, Profile profile)
{
    try {
        co_await reposity->saveProfile(std::move(profile));
    } catch (...) {
        Logger::error(QStringLiteral("Storing the derived profile failed"), std::current_exception());
    }
}

} // namespace

GetProfileUseCase::GetProfileUseCase(std::shared_ptr<ProfileReposity> profileReposity,
                                     std::shared_ptr<SyncReposity> syncReposity)
    : profileReposity_(std::move(profileReposity)), syncReposity_(std::move(syncReposity))
{
}

QCoro::Task<DataResponse<Profile>> GetProfileUseCase::call(NoParams)
{
    const auto stored = co_await profileReposity_->getProfile();
    // Returning here skips the write-back, so the default profile does not overwrite what is
    // stored.
    if (!stored.success || !stored.data)
        co_return DataResponse<Profile>::ok(Profile());

    Profile profile = *stored.data;
    if (profile.desktopSetting)
        profile.appTheme = profile.desktopSetting->theme;
    profile.hasFirstSynced = false;
    if (!profile.user.id.isEmpty()) {
        const auto firstSynced = co_await syncReposity_->checkHasFirstSynced(profile.user.id);
        // The repository answers through the success flag, so data is not read.
        profile.hasFirstSynced = firstSynced.success;
    }
    // A token alone is not enough: without the first-sync marker the user counts as signed out.
    profile.authenticated = profile.hasFirstSynced && !profile.accessToken.isEmpty() && !profile.user.id.isEmpty();

    // Both arguments are taken by value, so they outlive this call.
    writeBack(profileReposity_, profile);
    co_return DataResponse<Profile>::ok(profile);
}
