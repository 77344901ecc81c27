/*
 * Keeps the process-wide bundle of platform layers. install() fills the gaps in a bundle, passes
 * its operating system and dark-mode answer to PlatformOs and PlatformServices, then stores it;
 * get() installs the system's bundle when there is none, and reset() undoes all of this. The two
 * window functions at the end go through get(), so calling them can itself install the system's
 * layers.
 */
#include "app/core/platform/platform_layers.h"

#include "app/core/platform/audio_backend.h"
#include "app/core/platform/qt_file_dialogs.h"
#include "app/core/platform/clipboard_watcher.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/process_exit.h"
#include "app/core/platform/system_appearance.h"
#include "app/core/platform/system_hot_key.h"
#include "app/core/platform/tray_service.h"
#include "app/core/platform/url_launcher.h"
#include "app/core/platform/window_effect.h"
#include "app/core/platform/window_manager.h"
#include "core/platform/platform_services.h"

#include <optional>

namespace {
std::optional<PlatformLayers> &installed()
{
    // A local static is made on the first call, so it is ready even for code that runs during
    // static initialisation.
    static std::optional<PlatformLayers> layers;
    return layers;
}
} // namespace

PlatformLayers PlatformLayers::system()
{
    return PlatformLayers{
        .os = std::make_shared<SystemPlatformOs>(),
        .appearance = std::make_shared<DesktopSystemAppearance>(),
        .urlLauncher = std::make_shared<DesktopUrlLauncher>(),
        .processExit = std::make_shared<QtProcessExit>(),
        .windowManager = std::make_shared<QtWindowManager>(),
        .hotKey = SystemHotKey::createForPlatform(),
        .tray = std::make_shared<QtTrayService>(),
        .windowEffect = std::make_shared<NoWindowEffect>(),
        .audio = std::make_shared<QtAudioBackend>(),
        .fileDialogs = std::make_shared<QtFileDialogs>(),
        .clipboardWatcher = std::make_shared<QtClipboardWatcher>(),
    };
}

const PlatformLayers &PlatformLayers::get()
{
    if (!installed())
        install(system());
    // A later reset() destroys the bundle behind this reference; copy the shared_ptr of a layer
    // that must outlast it.
    return *installed();
}

bool PlatformLayers::isInstalled()
{
    return installed().has_value();
}

void PlatformLayers::install(PlatformLayers layers)
{
    // Each null member gets the same default as in system(), so a caller may pass only the layers
    // it replaces. A new member needs its default in both places.
    if (!layers.os)
        layers.os = std::make_shared<SystemPlatformOs>();
    if (!layers.appearance)
        layers.appearance = std::make_shared<DesktopSystemAppearance>();
    if (!layers.urlLauncher)
        layers.urlLauncher = std::make_shared<DesktopUrlLauncher>();
    if (!layers.processExit)
        layers.processExit = std::make_shared<QtProcessExit>();
    if (!layers.windowManager)
        layers.windowManager = std::make_shared<QtWindowManager>();
    if (!layers.hotKey)
        layers.hotKey = SystemHotKey::createForPlatform();
    if (!layers.tray)
        layers.tray = std::make_shared<QtTrayService>();
    if (!layers.windowEffect)
        layers.windowEffect = std::make_shared<NoWindowEffect>();
    if (!layers.audio)
        layers.audio = std::make_shared<QtAudioBackend>();
    if (!layers.fileDialogs)
        layers.fileDialogs = std::make_shared<QtFileDialogs>();
    if (!layers.clipboardWatcher)
        layers.clipboardWatcher = std::make_shared<QtClipboardWatcher>();
    PlatformOs::install(layers.os);
    // Weak, so the probe does not keep a replaced appearance alive; once that is gone the probe
    // answers false.
    std::weak_ptr<SystemAppearance> appearance = layers.appearance;
    PlatformServices::setDarkModeProbe([appearance] {
        const auto a = appearance.lock();
        return a && a->isDarkMode();
    });
    // Moved last: the steps above still read `os` and `appearance` from the parameter, and a move
    // empties them.
    installed() = std::move(layers);
}

void PlatformLayers::reset()
{
    installed().reset();
    // With null installed, PlatformOs::current() falls back to its own system instance.
    PlatformOs::install(nullptr);
    PlatformServices::setDarkModeProbe({});
}

bool trayHostAvailable()
{
    const std::shared_ptr<TrayService> tray = PlatformLayers::get().tray;
    return tray && tray->isAvailable();
}

void hideOrMinimizeWindow()
{
    WindowManager *window = PlatformLayers::get().windowManager.get();
    if (!window)
        return;
    // The icon is made only by a close to the tray: a tray host with no icon of ours in
    // it leaves nothing to click either.
    const std::shared_ptr<TrayService> tray = PlatformLayers::get().tray;
    // The order matters: trayHostAvailable() is false for a null tray, so isIconShown() is reached
    // only when there is one.
    if (trayHostAvailable() && tray->isIconShown())
        window->hide();
    else
        window->minimize();
}
