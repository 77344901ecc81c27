// The marathon clock on hand-driven ticks and time: counting up and down, the end of a
// countdown, and the idle watch's warning and limit.
#include "app/widgets/timer_field/timer_field.h"
#include "support/ui/ui_fixture.h"

#include <memory>

namespace {

struct ClockRun {
    const char *name;
    int minutes;
    bool watchIdle;
    qint64 firstTickMs;  // from the start to the first tick; the others follow a second apart
    int ticks;
    const char *shown;
    int finished;
    int idle;
    int warnings;
    bool running;
};

} // namespace

class TimerFieldTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        field = std::make_unique<TimerField>(TimerField::Callbacks{
            .onFinished = [this] { ++finished; },
            .onIdle = [this] { ++idle; },
            .onIdleWarning = [this] { ++warnings; },
        });
    }
    void TearDown() override
    {
        field.reset();
        UiFixture::TearDown();
    }

    void tick(int times = 1, qint64 stepMs = 1000)
    {
        for (int i = 0; i < times; ++i) {
            clock->advanceMs(stepMs);
            scheduler->fire();
        }
    }

    std::unique_ptr<TimerField> field;
    int finished = 0;
    int idle = 0;
    int warnings = 0;
};

TEST_F(TimerFieldTest, TicksCountTheClockAndCallBackAtTheRightTick)
{
    const std::vector<ClockRun> runs = {
        {"no minutes count up", 0, false, 1000, 3, "00:00:03", 0, 0, 0, true},
        {"no minutes never finish nor watch", 0, false, 1000, 200, "00:03:20", 0, 0, 0, true},
        {"one minute shows 59 at the first tick", 1, false, 1000, 1, "00:00:59", 0, 0, 0, true},
        {"one minute down to one second", 1, false, 1000, 59, "00:00:01", 0, 0, 0, true},
        {"at zero nothing shows and the clock goes on", 1, false, 1000, 60, "", 0, 0, 0, true},
        {"the tick after zero finishes", 1, false, 1000, 61, "", 1, 0, 0, false},
        // Ticks 0.4 s past the second: the one at 49.4 s is the only one in the window.
        {"the idle warning comes once", 0, true, 400, 59, "00:00:59", 0, 0, 1, true},
        // On the second itself no tick is strictly inside 49-50 s, and exactly 60 s is
        // not yet past the limit.
        {"idle of exactly 60 s goes on", 0, true, 1000, 60, "00:01:00", 0, 0, 0, true},
        {"the first tick past 60 s ends the clock", 0, true, 1000, 61, "", 0, 1, 0, false},
        {"a countdown is watched too", 2, true, 400, 61, "", 0, 1, 1, false},
    };
    for (const ClockRun &run : runs) {
        SCOPED_TRACE(run.name);
        finished = idle = warnings = 0;
        field->start(run.minutes, run.watchIdle);
        EXPECT_EQ(field->text(), QString()) << "start shows nothing before its first tick";
        ASSERT_EQ(scheduler->last()->expression, QStringLiteral("*/1 * * * * *"));
        tick(1, run.firstTickMs);
        tick(run.ticks - 1);
        EXPECT_EQ(field->text(), QString::fromLatin1(run.shown));
        EXPECT_EQ(finished, run.finished);
        EXPECT_EQ(idle, run.idle);
        EXPECT_EQ(warnings, run.warnings);
        EXPECT_EQ(field->isRunning(), run.running);
        EXPECT_EQ(scheduler->liveCount(), run.running ? 1 : 0);
        field->stop();
        EXPECT_EQ(scheduler->liveCount(), 0);
    }
}

TEST_F(TimerFieldTest, ActivityRestartsTheIdleWatch)
{
    field->start(0, true);
    tick(1, 400);
    tick(29);  // 29.4 s idle
    field->setLastActiveTime(clock->now());
    tick(49);  // 49 s since the write: on the edge, not inside
    EXPECT_EQ(warnings, 0);
    tick(1, 500);  // 49.5 s
    EXPECT_EQ(warnings, 1);
    tick(10);  // 59.5 s
    EXPECT_EQ(idle, 0);
    tick(1, 500);  // exactly 60 s
    EXPECT_EQ(idle, 0);
    tick(1, 1);  // 60.001 s
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(field->isRunning());
}

TEST_F(TimerFieldTest, ASecondStartReplacesTheRunningClockAndStopWhileIdleDoesNothing)
{
    field->stop();
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->isRunning());

    field->start(0, false);
    tick(5);
    field->start(1, false);
    EXPECT_EQ(scheduler->liveCount(), 1);
    tick();
    EXPECT_EQ(field->text(), QStringLiteral("00:00:59"));
    EXPECT_TRUE(field->isCountingDown());
}

TEST_F(TimerFieldTest, ACallbackMayEndTheFieldItself)
{
    field = std::make_unique<TimerField>(TimerField::Callbacks{.onFinished = [this] { field.reset(); }});
    field->start(1, false);
    tick(61);
    EXPECT_EQ(field, nullptr);
    tick();  // a tick after the field is gone does nothing
}

TEST(TimerFieldFormat, HoursMinutesAndSecondsInTwoDigitsAtLeast)
{
    const std::vector<std::pair<int, const char *>> table = {
        {3725, "01:02:05"}, {59, "00:00:59"}, {60, "00:01:00"}, {0, "00:00:00"}, {360000, "100:00:00"},
    };
    for (const auto &[seconds, text] : table)
        EXPECT_EQ(TimerField::formatTimerValue(seconds), QString::fromLatin1(text)) << seconds;
}
