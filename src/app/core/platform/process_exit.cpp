#include "app/core/platform/process_exit.h"

#include "app/core/state/async.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

#include <QCoreApplication>
#include <memory>

namespace {
// Whichever comes first, the drain or the bound, ends the process; the other is ignored.
struct ExitRace {
    std::function<void()> finish;
    bool done = false;
    void end()
    {
        if (done)
            return;
        done = true;
        finish();
    }
};

QCoro::Task<void> awaitDrain(ProcessExit::Drain drain, std::shared_ptr<ExitRace> race)
{
    try {
        co_await drain();
    } catch (...) {
        // An exit must happen even when the drain fails; the bound would end it anyway.
    }
    race->end();
}

QCoro::Task<void> awaitBound(std::chrono::milliseconds bound, std::shared_ptr<ExitRace> race)
{
    co_await PlatformServices::delay().wait(bound);
    race->end();
}
} // namespace

void ProcessExit::exit(int code)
{
    if (exiting_)
        return;
    exiting_ = true;
    if (!drain_) {
        terminate(code);
        return;
    }
    auto race = std::make_shared<ExitRace>();
    race->finish = [this, code] { terminate(code); };
    launch(awaitBound(bound_, race), QStringLiteral("exit wait failed"));
    if (!race->done)
        launch(awaitDrain(drain_, race), QStringLiteral("exit drain failed"));
}

void QtProcessExit::terminate(int code)
{
    QCoreApplication::exit(code);
}
