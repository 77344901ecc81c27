#pragma once

#include "core/platform/platform_services.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>

// The main of a benchmark that needs Qt's event loop (network, timers, coroutines):
// the application object (App: QCoreApplication, or QApplication for widgets) lives for
// the whole run, and the platform services it made are released before it goes away.
// `afterRun` (may be empty) prints what the run adds beside Google Benchmark's table.
template <class App = QCoreApplication>
int runQtBenchmarks(int argc, char **argv, const std::function<void()> &afterRun = {})
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRun)
        afterRun();
    PlatformServices::reset();
    return 0;
}

// Widgets draw off screen unless a platform was chosen (e.g. xcb, to watch them).
inline void chooseOffscreenPlatformUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
