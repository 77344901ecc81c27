/*
 * Puts the keymap sheet and the update dialog within reach of code that asks UiFactories for them,
 * and records a dismissed version in the profile. The update dialog gets its links to the rest of
 * the program as callbacks: one ends in dismissUpdateVersion, the other builds the widget that
 * renders markdown.
 */
#include "app/shell/dialogs/shell_dialogs.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/profile/profile_access.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/widgets/dialog/keymap_dialog.h"
#include "app/widgets/dialog/update_dialog.h"

namespace shell_dialogs {

void dismissUpdateVersion(const QString &version)
{
    ProfileAccess &profile = injector.get<ProfileAccess>();
    ProfileParams params;
    // The whole current profile is copied and one field changed, so the other fields are written
    // back as they were.
    params.profile = profile.currentProfile();
    params.profile.dimissUpdateVersion = version;
    params.isSyncDesktopSetting = true;
    profile.updateProfile(std::move(params));
}

void registerFactories()
{
    UiFactories::keymapDialog.set([]() -> QWidget * { return new KeymapDialog(2); });
    UiFactories::updateDialog.set([](QString version, QString notes, QString url) -> QWidget * {
        return new UpdateDialog(std::move(version), std::move(notes), std::move(url),
                                [](QString dismissed) { dismissUpdateVersion(dismissed); },
                                [](const QString &markdown) { return new MarkdownRender(markdown); });
    });
}

}  // namespace shell_dialogs
