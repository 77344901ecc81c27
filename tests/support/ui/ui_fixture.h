#pragma once

#include "app/core/di/injector.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_connectivity.h"
#include "fakes/manual_delay.h"
#include "fakes/manual_scheduler.h"
#include "fakes/recording_crash_reporter.h"
#include "fakes/ui/fake_audio_backend.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/ui/fake_platform_layers.h"
#include "fakes/ui/fake_window_layers.h"
#include "support/ui/state_recorder.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class OverlayHost;

// The ground of every UI test: an empty injector, the fake platform layers (Linux, a
// light zh_CN desktop, a recording url launcher and process exit, a recording window
// manager, hot keys pressed by hand, a tray with a host, a file picker that cancels
// unless a path is queued, a fake clipboard), the manual delay,
// clock and scheduler, a fake connectivity (online), a recording crash reporter and
// animations off (Motion::scale 0). Everything is put back in TearDown, and the named
// slots (UiFactories) are emptied.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs another operating system (Windows, macOS) for the rest of the test.
    void useOs(PlatformOs::Kind kind, const QString &versionText = {});
    // A test window with an overlay host over it, made on first use.
    OverlayHost &overlayHost();
    QWidget &window();
    // Lets queued events (deferred deletes, zero timers) run.
    static void processEvents();

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::shared_ptr<RecordingCrashReporter> crashReporter = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<FakePlatformOs> os = std::make_shared<FakePlatformOs>();
    std::shared_ptr<FakeSystemAppearance> appearance = std::make_shared<FakeSystemAppearance>();
    std::shared_ptr<FakeUrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeProcessExit> processExit = std::make_shared<FakeProcessExit>();
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeSystemHotKey> hotKey = std::make_shared<FakeSystemHotKey>();
    std::shared_ptr<FakeTrayService> tray = std::make_shared<FakeTrayService>();
    std::shared_ptr<FakeFileDialogs> filePicker = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeClipboardWatcher> clipboard = std::make_shared<FakeClipboardWatcher>();
    // No test plays to the machine's sound device, which may not be there.
    std::shared_ptr<FakeAudioBackend> audio = std::make_shared<FakeAudioBackend>();

private:
    void installLayers();

    std::optional<ScopedInjector> injectorScope_;
    std::unique_ptr<QWidget> window_;
    OverlayHost *overlayHost_ = nullptr;
    double motionScale_ = 1.0;
};
