/*
 * Keeps the process-wide platform services in one registry and fills an empty slot with a default
 * the first time its getter is called. A setter replaces its slot, and setting null empties it, so
 * the next getter makes the default again. Getters return plain references that do not share
 * ownership: one held across a setter or reset() may refer to a destroyed object. The registry
 * takes no lock.
 */
#include "core/platform/platform_services.h"

#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/platform/crash_reporter.h"
#include "core/platform/cron_scheduler.h"
#include "core/platform/delay.h"
#include "core/platform/scheduler.h"

namespace {
struct Registry {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Connectivity> connectivity;
    std::shared_ptr<CrashReporter> crashReporter;
    std::shared_ptr<Delay> delay;
    std::shared_ptr<Scheduler> scheduler;
    std::function<bool()> darkModeProbe;
};

Registry &registry()
{
    // Built on the first call, so code running during static initialisation can already use it.
    static Registry r;
    return r;
}
} // namespace

Clock &PlatformServices::clock()
{
    auto &r = registry();
    if (!r.clock)
        r.clock = std::make_shared<SystemClock>();
    return *r.clock;
}

Connectivity &PlatformServices::connectivity()
{
    auto &r = registry();
    if (!r.connectivity)
        r.connectivity = std::make_shared<QtConnectivity>();
    return *r.connectivity;
}

CrashReporter &PlatformServices::crashReporter()
{
    auto &r = registry();
    if (!r.crashReporter)
        r.crashReporter = std::make_shared<NullCrashReporter>();
    return *r.crashReporter;
}

Delay &PlatformServices::delay()
{
    auto &r = registry();
    if (!r.delay)
        r.delay = std::make_shared<TimerDelay>();
    return *r.delay;
}

Scheduler &PlatformServices::scheduler()
{
    auto &r = registry();
    if (!r.scheduler)
        r.scheduler = std::make_shared<CronScheduler>();
    return *r.scheduler;
}

bool PlatformServices::isSystemDarkMode()
{
    auto &r = registry();
    // Calling an empty std::function throws, so no probe has to be answered here, as light mode.
    return r.darkModeProbe ? r.darkModeProbe() : false;
}

void PlatformServices::setClock(std::shared_ptr<Clock> clock) { registry().clock = std::move(clock); }
void PlatformServices::setConnectivity(std::shared_ptr<Connectivity> c) { registry().connectivity = std::move(c); }
void PlatformServices::setCrashReporter(std::shared_ptr<CrashReporter> r) { registry().crashReporter = std::move(r); }
void PlatformServices::setDelay(std::shared_ptr<Delay> d) { registry().delay = std::move(d); }
void PlatformServices::setScheduler(std::shared_ptr<Scheduler> s) { registry().scheduler = std::move(s); }
void PlatformServices::setDarkModeProbe(std::function<bool()> probe) { registry().darkModeProbe = std::move(probe); }

void PlatformServices::reset()
{
    // Only empties the slots; the defaults are made again when next asked for.
    registry() = Registry{};
}
