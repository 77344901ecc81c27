/*
 * Code under test asks now for the time, so a test can place or advance it without any waiting.
 */
#pragma once

#include "core/platform/clock.h"

// A clock that moves only when told.
class FakeClock final : public Clock {
public:
    explicit FakeClock(DateTime start = DateTime::local(2024, 5, 1, 9, 30)) : now_(start) {}
    DateTime now() const override { return now_; }
    void set(DateTime t) { now_ = t; }
    void advanceMs(qint64 ms) { now_ = now_.addMilliseconds(ms); }

private:
    DateTime now_;
};
