/*
 * Carries out the window commands of the caption buttons and the tray through the platform's
 * window manager, and leaves the window alone where there is none. The close command follows the
 * profile's setting and either closes the window or puts it out of sight. The tray's menu is put
 * together here, but its keys are acted on in CaptionButtonRow::build.
 */
#include "app/shell/window/window_actions.h"

#include "app/core/di/injector.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/process_exit.h"
#include "app/core/platform/tray_service.h"
#include "app/core/platform/window_manager.h"
#include "app/core/state/async.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"

#include <QCoreApplication>

namespace {

WindowManager *windowManager()
{
    // The pointer is borrowed from PlatformLayers, so callers fetch it for each action and check
    // it for null.
    return PlatformLayers::get().windowManager.get();
}

} // namespace

namespace WindowActions {

void minimizeOrRestore()
{
    WindowManager *window = windowManager();
    if (!window)
        return;
    if (window->isMinimized())
        window->restore();
    else
        window->minimize();
}

void maximizeOrRestore()
{
    WindowManager *window = windowManager();
    if (!window)
        return;
    if (window->isMaximized())
        window->unmaximize();
    else
        window->maximize();
}

void showAndFocus()
{
    if (WindowManager *window = windowManager()) {
        window->show();
        window->focus();
    }
}

void closeWindow(const std::function<void()> &createTray)
{
    WindowManager *window = windowManager();
    if (!window)
        return;
    // Stays in force while no ProfileCubit is registered.
    QString behavior = QStringLiteral("close");
    if (injector.isRegistered<ProfileCubit>()) {
        const Profile &profile = injector.get<ProfileCubit>().state();
        if (profile.desktopSetting)
            behavior = profile.desktopSetting->defaultCloseBehavior;
    }
    if (behavior == QLatin1String("close")) {
        window->close();
        return;
    }
    if (!trayHostAvailable()) {
        window->minimize();
        return;
    }
    // The tray icon has to come before the window hides, or nothing would be left on screen to
    // bring it back.
    if (createTray)
        createTray();
    window->hide();
}

void exitApp()
{
    // The exit waits for what start-up gave it to wait for: the open page's typed text
    // stored, the profile saves queued.
    PlatformLayers::get().processExit->exit(0);
}

QList<TrayMenuItem> trayMenu()
{
    // The texts are read on each call, so a change of language reaches the tray only through a new
    // call, which setUpTray arranges.
    const VeluLocalizations texts;
    return {
        TrayMenuItem::item(QStringLiteral("show_window"), texts.showApp()),
        TrayMenuItem::separatorItem(),
        TrayMenuItem::item(QStringLiteral("exit_app"), texts.exitApp()),
    };
}

QString trayIconAsset()
{
    return PlatformOs::current().isWindows() ? QStringLiteral("assets/imgs/try_icon.ico")
                                             : QStringLiteral("assets/imgs/try_icon.png");
}

} // namespace WindowActions
