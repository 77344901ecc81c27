/*
 * Checks cron parsing first, then the scheduler that turns due times into runs. The scheduler
 * tests use a fake clock and a manual delay, so no real time has to pass: schedule() requests a
 * wait, the test moves the clock and the delay, and the woken scheduler starts the job if its time
 * has come. The jobs are small coroutines that report through pointers to variables of the test,
 * so those variables must outlive the scheduled task.
 */
#include "core/platform/cron_scheduler.h"

#include "core/platform/platform_services.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_reposity_controls.h"
#include "fakes/manual_delay.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QCoro::Task<void> countRun(int *runs)
{
    ++*runs;
    co_return;
}

// Stores the clock's time at the start of the run, so a test can compare the exact due times and
// not just a count.
QCoro::Task<void> recordRun(QStringList *times, FakeClock *clock)
{
    times->append(clock->now().toString());
    co_return;
}

// Counts the start, then works until the gate opens.
QCoro::Task<void> workUntilOpen(int *started, FakeGate *gate)
{
    ++*started;
    co_await *gate;
}

// The throw happens inside a coroutine, so the exception is kept in the returned task and reaches
// whoever awaits it, not the caller of this function. From the second run on it ends normally.
QCoro::Task<void> failFirstRun(int *runs)
{
    if (++*runs == 1)
        throw StoreError(QStringLiteral("tick broke"));
    co_return;
}

struct NextRow {
    const char *expression;
    DateTime after;
    DateTime expected;
};

TEST(CronExpression, NextDueTimeIsTheFirstMatchingWholeSecondAfter)
{
    const NextRow rows[] = {
        {"*/5 * * * * *", DateTime::local(2024, 5, 1, 9, 30, 2, 300), DateTime::local(2024, 5, 1, 9, 30, 5)},
        {"*/5 * * * * *", DateTime::local(2024, 5, 1, 9, 30, 5), DateTime::local(2024, 5, 1, 9, 30, 10)},
        {"*/5 * * * * *", DateTime::local(2024, 5, 1, 9, 30, 4, 999, 999), DateTime::local(2024, 5, 1, 9, 30, 5)},
        {"*/5 * * * * *", DateTime::local(2024, 5, 1, 23, 59, 58), DateTime::local(2024, 5, 2, 0, 0, 0)},
        {"*/1 * * * * *", DateTime::local(2024, 5, 1, 9, 30, 2, 300), DateTime::local(2024, 5, 1, 9, 30, 3)},
        {"* * * * * *", DateTime::local(2024, 5, 1, 9, 30, 2), DateTime::local(2024, 5, 1, 9, 30, 3)},
        {"0 0 12 * * *", DateTime::local(2024, 5, 1, 12, 0, 0), DateTime::local(2024, 5, 2, 12, 0, 0)},
        {"10,40 15-16 * * * *", DateTime::local(2024, 5, 1, 9, 16, 41), DateTime::local(2024, 5, 1, 10, 15, 10)},
        {"0 0 0 29 2 *", DateTime::local(2024, 3, 1), DateTime::local(2028, 2, 29)},
        {"0 0 0 * * 1", DateTime::local(2024, 5, 1), DateTime::local(2024, 5, 6)},   // 1 May 2024 is a Wednesday
        {"0 0 0 * * 7", DateTime::local(2024, 5, 1), DateTime::local(2024, 5, 5)},   // 7 is Sunday too
        {"0 0 0 13 * 5", DateTime::local(2024, 5, 1), DateTime::local(2024, 5, 3)},  // day of month or Friday
        {"0 30 9 1-7 */3 *", DateTime::local(2024, 5, 1), DateTime::local(2024, 7, 1, 9, 30)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.expression) + " after " + row.after.toString().toStdString());
        EXPECT_EQ(CronExpression::parse(QString::fromLatin1(row.expression)).nextAfter(row.after).toString(),
                  row.expected.toString());
    }
}

TEST(CronExpression, RejectsWhatItCannotRead)
{
    // The bad texts have too few or too many fields, values outside a field's range, a zero step,
    // a reversed range, an empty list entry or letters. Weekday 8 is refused although 7 is
    // accepted above, and days and months start at 1, not 0.
    for (const char *bad : {"", "* * * * *", "* * * * * * *", "60 * * * * *", "*/0 * * * * *", "5-1 * * * * *",
                            "a * * * * *", "* * * 0 * *", "* * * * 13 *", "* * * * * 8", "-1 * * * * *", "1, * * * * *",
                            "*/x * * * * *"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(CronExpression::parse(QString::fromLatin1(bad)), FormatError);
    }
}

// Drives the scheduler's waits and the wall clock together.
class CronSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::setSink([this](Logger::Level level, const QString &line) {
            if (level == Logger::Level::error)
                errors.append(line);
        });
    }
    // The sink holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { Logger::setSink({}); }

    // Small steps let a wait that is requested during the call also run out within it. A total
    // that is no multiple of the step is rounded up to the next one.
    void advance(std::chrono::milliseconds total, std::chrono::milliseconds step = 100ms)
    {
        for (auto passed = 0ms; passed < total; passed += step) {
            // The clock moves before the delay, so a wait that ends in this step finds its due
            // time already reached. In the other order the scheduler would wake one step early and
            // have to wait again.
            clock->advanceMs(step.count());
            delay->advance(step);
        }
    }
    QString clockText() const { return clock->now().toString(); }

    // Starts 2.7 s before 9:30:05, which is why the tests advance by 2700 ms to reach the first
    // due time and by 7700 ms to reach the second.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(DateTime::local(2024, 5, 1, 9, 30, 2, 300));
    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    CronScheduler scheduler{clock, delay};
    QStringList runTimes;
    QStringList errors;
};

TEST_F(CronSchedulerTest, RunsAtEveryWallClockSecondDivisibleByFive)
{
    auto task = scheduler.schedule(QStringLiteral("*/5 * * * * *"), [this] { return recordRun(&runTimes, clock.get()); });
    ASSERT_FALSE(delay->requested.empty());
    EXPECT_EQ(delay->requested.front(), 2700ms) << "the first wait ends on the next multiple of 5 seconds";

    // 9:30:02.300 plus 12.7 s is exactly 9:30:15, so the third run falls in the very last step.
    advance(12700ms);
    EXPECT_EQ(runTimes, (QStringList{DateTime::local(2024, 5, 1, 9, 30, 5).toString(),
                                     DateTime::local(2024, 5, 1, 9, 30, 10).toString(),
                                     DateTime::local(2024, 5, 1, 9, 30, 15).toString()}));
    EXPECT_FALSE(task->isCancelled());
    task->cancel();
    advance(5s);
}

TEST_F(CronSchedulerTest, AWakeBeforeTheDueTimeWaitsForTheRest)
{
    auto task = scheduler.schedule(QStringLiteral("*/5 * * * * *"), [this] { return recordRun(&runTimes, clock.get()); });
    // The timer fires while the clock is still 200 ms short of the due second.
    clock->advanceMs(2500);
    delay->advance(2700ms);
    EXPECT_TRUE(runTimes.isEmpty());
    // A second request for just the missing 200 ms shows that the scheduler reads the clock again
    // after waking and does not take the end of the wait as proof that the time has come.
    ASSERT_EQ(delay->requested.size(), 2u);
    EXPECT_EQ(delay->requested.back(), 200ms);
    clock->advanceMs(200);
    delay->advance(200ms);
    EXPECT_EQ(runTimes.size(), 1);
    task->cancel();
    advance(5s);
}

TEST_F(CronSchedulerTest, RunsThatFallDueWhileOneWorksAreMadeOnceWhenItEnds)
{
    // The gate and the counter are declared before the task, so they are destroyed after it.
    FakeGate gate;
    int started = 0;
    auto task = scheduler.schedule(QStringLiteral("*/5 * * * * *"), [&] { return workUntilOpen(&started, &gate); });

    advance(2700ms); // 09:30:05: the first run starts and keeps working
    EXPECT_EQ(started, 1);
    advance(10s); // 09:30:10 and 09:30:15 fall due meanwhile
    EXPECT_EQ(started, 1) << "runs never overlap";

    gate.open();
    EXPECT_EQ(started, 2) << "one run for both missed due times, as soon as the first ends";

    advance(5s); // 09:30:20
    // A third start also shows that the second run has ended, because runs do not overlap.
    EXPECT_EQ(started, 3);
    task->cancel();
    advance(5s);
}

TEST_F(CronSchedulerTest, AFailedRunIsDroppedAndTheNextRunsAsUsual)
{
    int runs = 0;
    auto task = scheduler.schedule(QStringLiteral("*/5 * * * * *"), [&] { return failFirstRun(&runs); });
    // 7.7 s reaches 9:30:10, enough for the failing run at :05 and the good one at :10.
    advance(7700ms);
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("tick broke")));
    task->cancel();
    advance(5s);
}

TEST_F(CronSchedulerTest, CancelStopsFurtherRunsAndDropsAPendingOne)
{
    FakeGate gate;
    int started = 0;
    auto task = scheduler.schedule(QStringLiteral("*/5 * * * * *"), [&] { return workUntilOpen(&started, &gate); });
    advance(7700ms); // started at :05, :10 fell due while it worked
    EXPECT_EQ(started, 1);

    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    // Opening the gate ends the first run, which is the moment the pending run would start if the
    // task were not cancelled.
    gate.open();
    advance(20s);
    EXPECT_EQ(started, 1) << "neither the pending run nor later ones are made";
    EXPECT_EQ(delay->pendingCount(), 0) << "the schedule's wait ended with the cancelled task";
}

TEST_F(CronSchedulerTest, ReleasingTheLastHandleStopsTheSchedule)
{
    int runs = 0;
    auto task = scheduler.schedule(QStringLiteral("*/5 * * * * *"), [&] { return countRun(&runs); });
    advance(2700ms);
    EXPECT_EQ(runs, 1);
    task.reset();
    advance(20s);
    EXPECT_EQ(runs, 1);
}

class CronSchedulerSeams : public ::testing::Test {
protected:
    // The registered clock and delay are shared by the whole process, so they are reset to keep
    // these fakes out of later tests.
    void TearDown() override { PlatformServices::reset(); }
};

TEST_F(CronSchedulerSeams, TheDefaultSchedulerWaitsThroughTheRegisteredSeams)
{
    auto clock = std::make_shared<FakeClock>(DateTime::local(2024, 5, 1, 9, 30, 4));
    auto delay = std::make_shared<ManualDelay>();
    PlatformServices::setClock(clock);
    PlatformServices::setDelay(delay);
    int runs = 0;
    auto task = PlatformServices::scheduler().schedule(QStringLiteral("*/5 * * * * *"), [&] { return countRun(&runs); });
    ASSERT_EQ(delay->requested.size(), 1u);
    EXPECT_EQ(delay->requested.front(), 1000ms);
    clock->advanceMs(1000);
    delay->advance(1000ms);
    EXPECT_EQ(runs, 1);
    task->cancel();
    clock->advanceMs(5000);
    delay->advance(5000ms);
}

} // namespace
