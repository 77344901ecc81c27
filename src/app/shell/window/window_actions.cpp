#include "app/shell/window/window_actions.h"

#include "app/core/di/injector.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/process_exit.h"
#include "app/core/platform/tray_service.h"
#include "app/core/platform/window_manager.h"
#include "app/core/state/async.h"
#include "app/features/profile/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/l10n/velu_localizations.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

WindowManager *windowManager()
{
    return PlatformLayers::get().windowManager.get();
}

// The longest an exit waits for the open page's save; the profile saves have their own
// bound in ProcessExit.
constexpr int pageSaveBoundMs = 1000;

QCoro::Task<void> flushThenExit()
{
    // A save that never ends must not keep the program alive.
    const std::weak_ptr<ProcessExit> exit = PlatformLayers::get().processExit;
    QTimer::singleShot(pageSaveBoundMs, qApp, [exit] {
        if (const auto process = exit.lock())
            process->exit(0);
    });
    if (injector.isRegistered<WritingBloc>()) {
        try {
            co_await injector.get<WritingBloc>().flushPendingSave();
        } catch (...) {
            Logger::error(QStringLiteral("saving the open page before exit failed"), std::current_exception());
        }
    }
    PlatformLayers::get().processExit->exit(0);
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
    if (createTray)
        createTray();
    window->hide();
}

void exitApp()
{
    launch(flushThenExit(), QStringLiteral("exiting failed"));
}

QList<TrayMenuItem> trayMenu()
{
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
