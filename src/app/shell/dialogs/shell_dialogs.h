#pragma once

class QString;

namespace shell_dialogs {
// Stores `version` in the profile as the one the start-up check does not offer again;
// only the unchanged desktop settings go to the server with it.
void dismissUpdateVersion(const QString &version);
// Sets the factories of the keymap sheet and of the update dialog.
void registerFactories();
}  // namespace shell_dialogs
