/*
 * Supplies the real wait and the real time: wait() suspends its coroutine on a timer, and now()
 * reads the system clock as local time in microseconds.
 */
#include "core/platform/delay.h"

#include "core/platform/clock.h"

#include <QCoroTimer>

QCoro::Task<void> TimerDelay::wait(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

DateTime SystemClock::now() const
{
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    return DateTime::fromMicrosecondsSinceEpoch(us, false);
}
