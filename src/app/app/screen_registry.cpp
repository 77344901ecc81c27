#include "app/app/screen_registry.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/routes/router_delegates.h"
#include "app/features/auth/pages/login_screen.h"
#include "app/features/slip_box/slip_box_screens.h"
#include "app/features/sync/pages/first_sync_screen.h"
#include "app/features/sync/widgets/sync_button.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_view.h"
#include "app/shell/window/move_bar.h"
#include "app/shell/window/window_title_bar.h"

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
    slip_box::registerScreens();  // the quick-capture card window

    // The window chrome and the router, for the screens that place or drive them.
    UiFactories::windowTitleBar.set([](QList<QWidget *> actions, bool showWindowButtons, bool showMaximize,
                                       bool showMoveBar) -> QWidget * {
        return new WindowTitleBar(std::move(actions), showWindowButtons, showMaximize, showMoveBar);
    });
    UiFactories::moveBar.set([]() -> QWidget * { return new MoveBar; });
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
