#include "app/app/screen_registry.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/routes/router_delegates.h"
#include "app/features/audio/audio_registry.h"
#include "app/features/auth/pages/login_screen.h"
#include "app/features/editor/images/editor_images.h"
#include "app/features/search/widgets/search_dialog.h"
#include "app/features/markdown_render/dialogs/preview_dialogs.h"
#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/features/setting/setting_registration.h"
#include "app/features/slip_box/slip_box_screens.h"
#include "app/features/sync/pages/first_sync_screen.h"
#include "app/features/sync/widgets/sync_button.h"
#include "app/features/writing/open_page_export.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/widgets/dialogs/recent_open_dialog.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_view.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_factories.h"
#include "app/shell/dialogs/shell_dialogs.h"
#include "app/shell/scaffold/desktop_main_scaffold.h"

void registerScreens()
{
    // Each screen and dialog sets its factory here, one line each, e.g.
    //   UiFactories::loginScreen.set([](QWidget *parent) { return new LoginScreen(parent); });
    UiFactories::loginScreen.set([](QWidget *parent) -> QWidget * { return new LoginScreen(parent); });
    UiFactories::firstSyncScreen.set([](QWidget *parent) -> QWidget * { return new FirstSyncScreen(parent); });
    UiFactories::syncButton.set([](QWidget *parent) -> QWidget * { return new SyncButton(parent); });
    UiFactories::writingScreen.set([](QWidget *parent) -> QWidget * { return new WritingScreen(parent); });
    tree_dialogs::registerFactories();  // notebook, story and group dialogs of the page tree
    UiFactories::pageTree.set([]() -> QWidget * { return new PageTreeView; });
    EditorImages::registerFactories();  // pasted, dropped and picked images, text recognition
    UiFactories::searchDialog.set([]() -> QWidget * { return new SearchDialog; });
    writing_marathon::registerFactories();  // the marathon button, clock and guard
    preview_dialogs::registerFactories();  // markdown preview, page versions, image preview
    writing_dialogs::registerFactories();  // the recycle bin and the recent pages
    open_page_export::registerFactories();  // the editor's Ctrl+Alt+E
    shell_dialogs::registerFactories();    // the keymap sheet and the update dialog
    audio::registerFactories();  // key sounds, the sound dialog and its button's colour
    zen_mode::registerFactories();  // the zen panel and its text controller
    setting_screens::registerFactories();  // the settings dialog and the setting panel
    slip_box::registerScreens();  // the quick-capture card window

    // The window chrome and the router, for the screens that place or drive them.
    shell_scaffold::registerFactories();  // every screen's frame, its title bar and the side menu's switch
    UiFactories::currentLocation.set([] {
        return injector.isRegistered<RouterDelegates>() ? injector.get<RouterDelegates>().currentPath() : QString();
    });
    UiFactories::replaceRoute.set([](QString path) {
        if (injector.isRegistered<RouterDelegates>())
            injector.get<RouterDelegates>().replace(path);
    });

    // What exists must be provided: an empty required slot is a fault of this list.
    UiFactories::checkRequired();
}
