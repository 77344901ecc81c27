/*
 * Serves the editor from the registered ProfileCubit, looked up again on each call, and switches
 * the clipboard watcher on a copy of the state that is then handed back to the holder.
 */
#include "app/features/editor/rozedizeru/editor_profile.h"

#include "app/core/di/injector.h"
#include "app/features/profile/bloc/profile_cubit.h"

namespace editor_profile {

namespace {
ProfileCubit *profileHolder()
{
    Injector &injector = Injector::instance();
    return injector.isRegistered<ProfileCubit>() ? &injector.get<ProfileCubit>() : nullptr;
}
} // namespace

int customFontSize()
{
    ProfileCubit *profiles = profileHolder();
    // A missing holder falls back to 14 just as missing desktop settings do, so callers need no
    // registered profile.
    if (!profiles || !profiles->state().desktopSetting)
        return 14;
    return profiles->state().desktopSetting->customFontSize;
}

std::pair<Profile, bool> withClipboardWatcherToggled(const Profile &profile)
{
    Profile copy = profile;
    // Read from the argument before the copy is flipped; missing desktop settings count as off.
    const bool wasOn = profile.desktopSetting && profile.desktopSetting->enableCardFloatWindowClipboardWatcher;
    if (copy.desktopSetting)
        copy.desktopSetting->enableCardFloatWindowClipboardWatcher = !wasOn;
    return {std::move(copy), wasOn};
}

std::optional<bool> toggleClipboardWatcher()
{
    ProfileCubit *profiles = profileHolder();
    if (!profiles)
        return std::nullopt;
    auto [profile, wasOn] = withClipboardWatcherToggled(profiles->state());
    profiles->updateProfile(ProfileParams{.profile = std::move(profile), .isSyncDesktopSetting = true});
    return wasOn;
}

} // namespace editor_profile
