/*
 * Parses six-field schedule expressions into bitsets, finds the next matching local time and runs
 * a job when it comes. schedule() starts the detached coroutine runSchedule(), which computes a
 * due time, waits for it and calls fire(). That starts runJob(), or asks for a rerun if the job is
 * still busy, so runs of one task never overlap. The coroutines and the returned handle share one
 * CronTaskCore, whose flags carry a cancellation to them.
 */
#include "core/platform/cron_scheduler.h"

#include "core/platform/clock.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"

#include <QStringList>

namespace {

// Reads one field into `bits` (positions lo..hi). Answers whether the field restricts
// anything, i.e. is not a plain "*".
template <size_t N>
bool parseField(const QString &field, int lo, int hi, std::bitset<N> &bits, const QString &expression)
{
    const auto fail = [&] {
        throw FormatError(QStringLiteral("bad schedule expression \"%1\": field \"%2\"").arg(expression, field));
    };
    const auto number = [&](const QString &text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        // toInt() alone would accept a sign, as in "+5"; the digit test refuses it.
        if (!ok || text.isEmpty() || !text.front().isDigit())
            fail();
        return v;
    };
    if (field.isEmpty())
        fail();
    // For minutes, "10-30/10" sets 10, 20 and 30, and "50/5" sets 50 and 55. Empty parts are kept
    // by the split, so "1,,2" fails in number().
    for (const QString &part : field.split(QLatin1Char(','))) {
        QString range = part;
        int step = 1;
        const qsizetype slash = part.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            range = part.left(slash);
            step = number(part.mid(slash + 1));
            if (step <= 0)
                fail();
        }
        int from = lo;
        int to = hi;
        if (range == QLatin1String("*")) {
            // the whole range
        } else if (const qsizetype dash = range.indexOf(QLatin1Char('-')); dash >= 0) {
            from = number(range.left(dash));
            to = number(range.mid(dash + 1));
        } else {
            from = number(range);
            // "a/n" runs from a to the end of the range
            to = slash >= 0 ? hi : from;
        }
        if (from < lo || to > hi || from > to)
            fail();
        for (int v = from; v <= to; v += step)
            bits.set(size_t(v));
    }
    return field != QLatin1String("*");
}

} // namespace

CronExpression CronExpression::parse(const QString &expression)
{
    const QStringList fields = expression.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() != 6)
        throw FormatError(QStringLiteral("bad schedule expression \"%1\": six fields expected").arg(expression));
    CronExpression e;
    parseField(fields[0], 0, 59, e.seconds_, expression);
    parseField(fields[1], 0, 59, e.minutes_, expression);
    parseField(fields[2], 0, 23, e.hours_, expression);
    e.dayOfMonthRestricted_ = parseField(fields[3], 1, 31, e.daysOfMonth_, expression);
    parseField(fields[4], 1, 12, e.months_, expression);
    // Sunday may be written as 0 or 7, so eight positions are read and 7 is then folded onto 0:
    // "5-7" becomes Friday, Saturday and Sunday.
    std::bitset<8> dow;
    e.dayOfWeekRestricted_ = parseField(fields[5], 0, 7, dow, expression);
    for (size_t d = 0; d < 7; ++d)
        e.daysOfWeek_[d] = dow[d];
    if (dow[7])
        e.daysOfWeek_.set(0);
    return e;
}

bool CronExpression::dayMatches(const QDate &date) const
{
    const bool dom = daysOfMonth_[size_t(date.day())];
    const bool dow = daysOfWeek_[size_t(date.dayOfWeek() % 7)]; // Qt: Monday 1 .. Sunday 7
    // When both day fields restrict, either is enough: "0 0 9 13 * 5" matches each 13th and each
    // Friday. Otherwise a plain "*" has all its bits set and the other field decides.
    if (dayOfMonthRestricted_ && dayOfWeekRestricted_)
        return dom || dow;
    return dom && dow;
}

bool CronExpression::matches(const QDateTime &t) const
{
    const QTime time = t.time();
    return seconds_[size_t(time.second())] && minutes_[size_t(time.minute())] && hours_[size_t(time.hour())] &&
           months_[size_t(t.date().month())] && dayMatches(t.date());
}

DateTime CronExpression::nextAfter(const DateTime &after) const
{
    // Start at the next whole second, then move field by field (largest first) to
    // the next value that can match, resetting the smaller fields.
    const qint64 us = after.microsecondsSinceEpoch();
    // Rounds down, below zero too, and adds one, so the result is strictly later than `after`:
    // 5000000 gives second 6, and -1 gives second 0.
    const qint64 wholeSecond = (us >= 0 ? us / 1000000 : (us - 999999) / 1000000) + 1;
    QDateTime t = QDateTime::fromSecsSinceEpoch(wholeSecond, Qt::LocalTime);
    // Leap days can be eight years apart, as from 2096 to 2104.
    const QDate limit = t.date().addYears(8); // covers every 29 February
    while (t.date() <= limit) {
        const QDate date = t.date();
        if (!months_[size_t(date.month())]) {
            // Goes through day 1, since a month added to the 31st would land late in the next
            // month and skip its earlier days.
            t = QDate(date.year(), date.month(), 1).addMonths(1).startOfDay(Qt::LocalTime);
            continue;
        }
        if (!dayMatches(date)) {
            t = date.addDays(1).startOfDay(Qt::LocalTime);
            continue;
        }
        const QTime time = t.time();
        if (!hours_[size_t(time.hour())]) {
            // To the next full hour by duration, which steps over clock changes.
            t = t.addSecs(3600 - time.minute() * 60 - time.second());
            continue;
        }
        if (!minutes_[size_t(time.minute())]) {
            t = QDateTime::fromSecsSinceEpoch((t.toSecsSinceEpoch() / 60 + 1) * 60, Qt::LocalTime);
            continue;
        }
        if (!seconds_[size_t(time.second())]) {
            t = t.addSecs(1);
            continue;
        }
        return DateTime::fromQDateTime(t);
    }
    // Reached by dates that do not exist, such as 30 February in "0 0 0 30 2 *", which parse()
    // accepts.
    throw FormatError(QStringLiteral("schedule expression never matches"));
}

namespace {

// State shared by the handle and both coroutines, each holding a shared_ptr to it. The flags are
// plain bools without a lock, so all of them belong on one thread.
struct CronTaskCore {
    CronExpression expression;
    Scheduler::Job job;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Delay> delay;
    bool cancelled = false;
    bool running = false;
    bool pending = false;

    Clock &clockSeam() const { return clock ? *clock : PlatformServices::clock(); }
    Delay &delaySeam() const { return delay ? *delay : PlatformServices::delay(); }
};

QCoro::Task<void> runJob(std::shared_ptr<CronTaskCore> core)
{
    do {
        // Cleared before the job starts, so a due time arriving during the run is kept. Being one
        // flag, it gives a single rerun however many due times pass.
        core->pending = false;
        core->running = true;
        try {
            co_await core->job();
        } catch (...) {
            Logger::error(QStringLiteral("scheduled run failed"), std::current_exception());
        }
        core->running = false;
    } while (core->pending && !core->cancelled);
}

void fire(const std::shared_ptr<CronTaskCore> &core)
{
    if (core->running) {
        core->pending = true;
        return;
    }
    runJob(core); // detached; catches everything itself
}

QCoro::Task<void> runSchedule(std::shared_ptr<CronTaskCore> core)
{
    try {
        while (!core->cancelled) {
            // Computed from the present time, so due times that have already passed are skipped,
            // not made up for.
            const DateTime due = core->expression.nextAfter(core->clockSeam().now());
            while (!core->cancelled) {
                // The wait below is rounded up to whole milliseconds: 1500 microseconds left waits
                // 2 ms. Rounding down could wait 0 ms and spin just before the due time.
                const qint64 remainingUs = core->clockSeam().now().microsecondsTo(due);
                if (remainingUs <= 0)
                    break;
                // A timer may wake a little early: wait again for what is left.
                co_await core->delaySeam().wait(std::chrono::milliseconds((remainingUs + 999) / 1000));
            }
            if (core->cancelled)
                break;
            fire(core);
        }
    } catch (...) {
        Logger::error(QStringLiteral("schedule stopped"), std::current_exception());
    }
}

// The caller must keep this handle: dropping the last reference cancels the schedule. The core
// lives on until the coroutines have ended.
class CronTask final : public ScheduledTask {
public:
    explicit CronTask(std::shared_ptr<CronTaskCore> core) : core_(std::move(core)) {}
    ~CronTask() override { cancel(); }
    void cancel() override
    {
        core_->cancelled = true;
        // Drops a rerun already asked for; a job in progress still runs to its end.
        core_->pending = false;
    }
    bool isCancelled() const override { return core_->cancelled; }

private:
    std::shared_ptr<CronTaskCore> core_;
};

} // namespace

CronScheduler::CronScheduler(std::shared_ptr<Clock> clock, std::shared_ptr<Delay> delay)
    : clock_(std::move(clock)), delay_(std::move(delay))
{
}

std::shared_ptr<ScheduledTask> CronScheduler::schedule(const QString &expression, Job job)
{
    if (!job)
        throw std::invalid_argument("no job to schedule");
    auto core = std::make_shared<CronTaskCore>();
    // Parsed before the coroutine starts, so a malformed expression throws to the caller. One that
    // parses but never matches only ends the schedule with a log entry.
    core->expression = CronExpression::parse(expression);
    core->job = std::move(job);
    core->clock = clock_;
    core->delay = delay_;
    runSchedule(core); // detached; ends after the first due time following cancel()
    return std::make_shared<CronTask>(core);
}
