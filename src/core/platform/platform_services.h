#pragma once

#include <functional>
#include <memory>

class Clock;
class Connectivity;
class CrashReporter;
class Delay;
class Scheduler;

// The process-wide platform seams that static helpers reach (clock, connectivity,
// crash reports, system dark mode). Start-up installs the real ones; tests install
// fakes. Everything else takes its seams through constructors.
class PlatformServices {
public:
    static Clock &clock();
    static Connectivity &connectivity();
    static CrashReporter &crashReporter();
    static Delay &delay();
    // The registered scheduler; the wall-clock one (CronScheduler, waiting through
    // the clock and delay registered here) when none is registered.
    static Scheduler &scheduler();
    static bool isSystemDarkMode();

    static void setClock(std::shared_ptr<Clock> clock);
    static void setConnectivity(std::shared_ptr<Connectivity> connectivity);
    static void setCrashReporter(std::shared_ptr<CrashReporter> reporter);
    static void setDelay(std::shared_ptr<Delay> delay);
    static void setScheduler(std::shared_ptr<Scheduler> scheduler);
    static void setDarkModeProbe(std::function<bool()> probe);
    // Back to the real clock, connectivity, delay and scheduler, no crash reports, light mode.
    static void reset();
};
