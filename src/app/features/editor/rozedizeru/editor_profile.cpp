#include "app/features/editor/rozedizeru/editor_profile.h"

namespace editor_profile {

std::pair<Profile, bool> withClipboardWatcherToggled(const Profile &profile)
{
    Profile copy = profile;
    const bool wasOn = profile.desktopSetting && profile.desktopSetting->enableCardFloatWindowClipboardWatcher;
    if (copy.desktopSetting)
        copy.desktopSetting->enableCardFloatWindowClipboardWatcher = !wasOn;
    return {std::move(copy), wasOn};
}

// PROVISIONAL until the profile holder exists.
int customFontSize()
{
    return 14;
}

std::optional<bool> toggleClipboardWatcher()
{
    return std::nullopt;
}

} // namespace editor_profile
