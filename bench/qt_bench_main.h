#pragma once

#include "core/platform/platform_services.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The main of a benchmark that needs Qt's event loop (network, timers, coroutines):
// the application object lives for the whole run, and the platform services it made
// are released before it goes away.
inline int runQtBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlatformServices::reset();
    return 0;
}
