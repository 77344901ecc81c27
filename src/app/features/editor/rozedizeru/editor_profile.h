#pragma once

#include "domain/entities/profile.h"

#include <optional>
#include <utility>

// What the editor reads and changes of the signed-in user's profile.
namespace editor_profile {

// The user's custom font size; 14 when the profile has no desktop settings.
int customFontSize();

// The profile with the quick-capture window's clipboard watcher switched over (every
// other setting kept; a profile without desktop settings stays without), and
// whether it was on before.
std::pair<Profile, bool> withClipboardWatcherToggled(const Profile &profile);

// Stores the switched profile through the profile holder, with the settings sent
// to the server; answers whether the watcher was on before (none when no profile
// holder is registered).
std::optional<bool> toggleClipboardWatcher();

} // namespace editor_profile
