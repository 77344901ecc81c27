#pragma once

#include "core/platform/scheduler.h"
#include "core/utils/date_time.h"

#include <array>
#include <bitset>
#include <memory>

class Clock;
class Delay;

// A parsed six-field schedule expression, seconds first:
// "second minute hour day-of-month month day-of-week". Each field is "*", a number,
// a range "a-b", a step "*/n" or "a-b/n", or a comma list of these. Day of week runs
// 0-7 with 0 and 7 both Sunday; when day of month and day of week are both
// restricted, a day matching either counts (the usual cron rule).
class CronExpression {
public:
    // Throws FormatError on anything else.
    static CronExpression parse(const QString &expression);

    // The first whole second strictly after `after` that matches, in local time.
    DateTime nextAfter(const DateTime &after) const;
    bool matches(const QDateTime &localTime) const;

private:
    std::bitset<60> seconds_;
    std::bitset<60> minutes_;
    std::bitset<24> hours_;
    std::bitset<32> daysOfMonth_; // 1-31
    std::bitset<13> months_;      // 1-12
    std::bitset<7> daysOfWeek_;   // 0 = Sunday
    bool dayOfMonthRestricted_ = false;
    bool dayOfWeekRestricted_ = false;

    bool dayMatches(const QDate &date) const;
};

// The scheduler of the running program: each task waits on the wall clock for its
// next due second and runs its job then. Runs of one task never overlap: when a run
// falls due while the previous one is still working, one run is made as soon as it
// ends, however many came due meanwhile. A run that throws is logged and dropped.
//
// The clock and the delay are the platform seams; when none is given the process's
// (PlatformServices) are used at each wait, so tests can drive time by hand.
// A schedule runs until it is cancelled or its last handle is released.
class CronScheduler final : public Scheduler {
public:
    CronScheduler() = default;
    CronScheduler(std::shared_ptr<Clock> clock, std::shared_ptr<Delay> delay);

    // Throws FormatError on an expression CronExpression cannot read.
    std::shared_ptr<ScheduledTask> schedule(const QString &expression, Job job) override;

private:
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Delay> delay_;
};
