#include "support/ui/ui_fixture.h"

#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_layers.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "core/platform/platform_services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void UiFixture::SetUp()
{
    injectorScope_.emplace();
    PlatformServices::setClock(clock);
    PlatformServices::setDelay(delay);
    PlatformServices::setScheduler(scheduler);
    PlatformServices::setConnectivity(connectivity);
    PlatformServices::setCrashReporter(crashReporter);
    installLayers();
    Global::reset();
    Global::applyPlatform();
    motionScale_ = Motion::scale;
    Motion::scale = 0;
}

void UiFixture::TearDown()
{
    // Holders first (they may use the platform), then the window, then the seams.
    injectorScope_.reset();
    overlayHost_ = nullptr;
    window_.reset();
    processEvents();
    Motion::scale = motionScale_;
    PlatformLayers::reset();
    PlatformServices::reset();
    Global::reset();
    // What the test put in the named slots (start-up's registerScreens fills many)
    // does not reach the next test.
    for (UiSlot *slot : UiSlot::all())
        slot->clear();
}

void UiFixture::installLayers()
{
    PlatformLayers::install(PlatformLayers{
        .os = os,
        .appearance = appearance,
        .urlLauncher = urlLauncher,
        .processExit = processExit,
        .windowManager = windowManager,
        .hotKey = hotKey,
        .tray = tray,
        .audio = audio,
        // No test opens a real file dialog: the fake cancels unless a test queues a path.
        .fileDialogs = filePicker,
        .clipboardWatcher = clipboard,
    });
}

void UiFixture::useOs(PlatformOs::Kind kind, const QString &versionText)
{
    os = std::make_shared<FakePlatformOs>(kind, versionText);
    installLayers();
    Global::applyPlatform();
}

QWidget &UiFixture::window()
{
    if (!window_) {
        window_ = std::make_unique<QWidget>();
        window_->resize(Global::fullWindowSize);
    }
    return *window_;
}

OverlayHost &UiFixture::overlayHost()
{
    if (!overlayHost_)
        overlayHost_ = new OverlayHost(&window());
    return *overlayHost_;
}

void UiFixture::processEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
