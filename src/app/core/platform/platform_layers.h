#pragma once

#include <memory>

class AudioBackend;
class FileDialogs;
class ClipboardWatcher;
class PlatformOs;
class ProcessExit;
class SystemAppearance;
class SystemHotKey;
class TrayService;
class UrlLauncher;
class WindowEffect;
class WindowManager;

// The platform layers of the interface, installed as one bundle: start-up installs the
// system's, a test installs fakes. (The window, tray and hot-key layers join it with
// the window: its manager is attached to the window once that exists.)
struct PlatformLayers {
    std::shared_ptr<const PlatformOs> os;
    std::shared_ptr<SystemAppearance> appearance;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<ProcessExit> processExit;
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<SystemHotKey> hotKey;
    std::shared_ptr<TrayService> tray;
    std::shared_ptr<WindowEffect> windowEffect;
    std::shared_ptr<AudioBackend> audio;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<ClipboardWatcher> clipboardWatcher;

    // The installed bundle; the system's layers, made on first use, when none is.
    static const PlatformLayers &get();
    // Whether a bundle is installed now (get() would otherwise make the system's).
    static bool isInstalled();
    // Installs the bundle (missing members are filled with the system's), makes its
    // PlatformOs current and its appearance the dark-mode probe of Helper.
    static void install(PlatformLayers layers);
    // Back to the system's layers, made afresh on next use.
    static void reset();
    static PlatformLayers system();
};

// Whether a tray icon can bring a hidden window back.
bool trayHostAvailable();
// Takes the window off the screen: hidden where our tray icon shows to bring it back,
// minimised where nothing could (no tray host, or no icon of ours in it).
void hideOrMinimizeWindow();
