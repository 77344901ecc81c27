#pragma once

#include "core/platform/platform_services.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_connectivity.h"
#include "fakes/recording_crash_reporter.h"

#include <gtest/gtest.h>

// Installs the fake clock, connectivity and crash reporter for one test and puts
// the real ones back afterwards.
class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices::setClock(clock);
        PlatformServices::setConnectivity(connectivity);
        PlatformServices::setCrashReporter(crashReporter);
    }
    void TearDown() override { PlatformServices::reset(); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    std::shared_ptr<RecordingCrashReporter> crashReporter = std::make_shared<RecordingCrashReporter>();
};
