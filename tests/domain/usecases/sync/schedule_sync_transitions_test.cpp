// The state machine of the current sync log under the scheduled synchronisation:
// one row per transition, from the log's status and a trigger to the status after,
// the events announced and the further effect.

#include "domain/usecases/sync/schedule_sync_fixture.h"

#include "core/utils/errors.h"

namespace {

using namespace sync_test;

// The rows' callbacks take this class by reference while the class itself is parameterised on the
// row type, so one of the two has to be declared ahead.
class Transitions;

// One transition. Without `from` the test stores nothing and leaves the setup to the trigger;
// `further` may stay empty and is then skipped. `thisRun` stands last, so a row that sets it must
// also spell out `further`, as `{}` if there is nothing more to check.
struct TransitionRow {
    const char *name;
    std::optional<SyncStatus> from; // the current log before; none: the user has none
    std::function<void(Transitions &)> trigger;
    std::optional<SyncStatus> to; // the current log after; none: the user has none
    QList<SyncStatus> events;     // announced, after the leading readyToPull
    std::function<void(Transitions &)> further = {};
    // The log reached `from` through this run's own cycle; otherwise it was stored so
    // before the run began (by an earlier program, killed or closed mid-cycle).
    bool thisRun = false;
};

// Makes the fixture's protected members public, since the table's lambdas and the helper functions
// below are not members of the class and reach them through a `Transitions &`.
class Transitions : public ScheduleSyncFixture, public ::testing::WithParamInterface<TransitionRow> {
public:
    using ScheduleSyncFixture::afterPause;
    using ScheduleSyncFixture::answerPull;
    using ScheduleSyncFixture::answerPush;
    using ScheduleSyncFixture::connectivity;
    using ScheduleSyncFixture::current;
    using ScheduleSyncFixture::emitted;
    using ScheduleSyncFixture::lastAnswer;
    using ScheduleSyncFixture::reachInThisRun;
    using ScheduleSyncFixture::profiles;
    using ScheduleSyncFixture::received;
    using ScheduleSyncFixture::scheduler;
    using ScheduleSyncFixture::seedLog;
    using ScheduleSyncFixture::start;
    using ScheduleSyncFixture::sync;
    using ScheduleSyncFixture::tick;
    using ScheduleSyncFixture::delay;
};

// Checks both traces of a failed step: the log stores the step's name, while the announced failure
// has an empty message, code 0 and the underlying error. It reads `received` directly, which works
// because the test body has called emitted(), and so drained the stream, before `further` runs.
void expectStepError(Transitions &t, const char *message)
{
    EXPECT_EQ(t.current().message.value_or(QString()).toStdString(), message);
    ASSERT_FALSE(t.received.isEmpty());
    const auto &failure = t.received.last().failure;
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.isEmpty());
    EXPECT_EQ(failure->errorCode, 0);
    EXPECT_TRUE(failure->error);
    EXPECT_EQ(failure->type, ErrorType::common);
}

// An unfinished log from before the run must lead to one new pull from its stored starting point,
// 1000, and then go through pull answer, pause and push like a fresh cycle.
void expectPulledAgain(Transitions &t)
{
    ASSERT_EQ(t.sync->pulls.size(), 1);
    EXPECT_EQ(t.sync->pulls[0].lastPulledAt, 1000);
    EXPECT_EQ(t.current().message, std::optional<QString>(QString()));
    t.answerPull({}, 2000);
    t.afterPause();
    EXPECT_EQ(t.current().status, SyncStatus::pushing) << "the cycle goes on as one of this run";
    EXPECT_EQ(t.sync->pushes.size(), 1);
}

// The tick must leave the log unwritten and send no pull. For rows reached in this run the counts
// begin at 0, because reachInThisRun() clears the calls and pulls of its own cycle.
void expectNoLogWrite(Transitions &t)
{
    EXPECT_EQ(t.sync->callCount(QStringLiteral("update")), 0);
    EXPECT_EQ(t.sync->callCount(QStringLiteral("create")), 0);
    EXPECT_TRUE(t.sync->pulls.isEmpty());
}

// An empty event list means that nothing was announced by the end of the trigger: rotation, the
// retry at the fifth tick and the reset after an error change the log silently, and the finished
// event is still 300 ms away.
const TransitionRow rows[] = {
    {"NoLogAtCall", std::nullopt, [](Transitions &t) { t.start(); }, std::nullopt, {SyncStatus::firstSyncRequired},
     [](Transitions &t) {
         ASSERT_TRUE(t.lastAnswer);
         EXPECT_FALSE(t.lastAnswer->success);
         ASSERT_TRUE(t.lastAnswer->failure);
         EXPECT_EQ(t.lastAnswer->failure->message, QStringLiteral("未完成初始化"));
         ASSERT_EQ(t.profiles->saved.size(), 1);
         EXPECT_FALSE(t.profiles->saved.last().hasFirstSynced);
         EXPECT_TRUE(t.scheduler.tasks.isEmpty()) << "nothing is scheduled";
         EXPECT_TRUE(t.sync->sockets.isEmpty()) << "nothing is connected";
     }},
    {"NoLogAtTick", std::nullopt,
     [](Transitions &t) {
         // A stopped log lets start() set up the schedule while its first tick does nothing, so
         // the log can be taken away under a live schedule before the next tick.
         t.seedLog(SyncStatus::stopped);
         t.start();
         t.sync->logs.clear();
         t.tick();
     },
     std::nullopt, {SyncStatus::error},
     [](Transitions &t) {
         EXPECT_TRUE(t.scheduler.last()->cancelled);
         t.tick();
         // emitted() returns the whole list so far, so a single error after one more tick shows
         // that this tick added nothing.
         EXPECT_EQ(t.emitted(), QList<SyncStatus>{SyncStatus::error}) << "the schedule stays cancelled";
     }},
    {"OfflineTick", SyncStatus::readyToPull,
     [](Transitions &t) {
         t.connectivity->setConnected(false);
         t.start();
     },
     SyncStatus::readyToPull, {SyncStatus::disconnected}, expectNoLogWrite},
    {"FinishedTickRotates", SyncStatus::finished, [](Transitions &t) { t.start(); }, SyncStatus::readyToPull, {},
     [](Transitions &t) {
         // The test seeds the finished log with lastPulledAt 1000 and timestamp 1500: the new log
         // starts from 1500, the time of the last answer, and its own timestamp goes back to 0.
         ASSERT_EQ(t.sync->logs.size(), 1) << "the finished log is deleted";
         EXPECT_EQ(t.current().lastPulledAt, 1500);
         EXPECT_EQ(t.current().timestamp, std::optional<qint64>(0));
         EXPECT_TRUE(t.sync->pulls.isEmpty()) << "the pull comes at the next tick";
     }},
    {"FinishedTickCreationFails", SyncStatus::finished,
     [](Transitions &t) {
         t.sync->failOn.insert(QStringLiteral("create"));
         t.start();
     },
     SyncStatus::finished, {SyncStatus::error},
     [](Transitions &t) {
         EXPECT_TRUE(t.scheduler.last()->cancelled);
         // The old log must outlive the failed creation. Were it deleted first, the user would
         // have no log at all, which a later call answers with firstSyncRequired.
         EXPECT_EQ(t.sync->logs.size(), 1);
     }},
    {"ReadyToPullTickPulls", SyncStatus::readyToPull, [](Transitions &t) { t.start(); }, SyncStatus::pulling,
     {SyncStatus::pulling},
     [](Transitions &t) {
         ASSERT_EQ(t.sync->pulls.size(), 1);
         EXPECT_EQ(t.sync->pulls[0].lastPulledAt, 1000);
         EXPECT_EQ(t.sync->pulls[0].schemaVersion, QStringLiteral("1.0.0"));
         EXPECT_EQ(t.sync->pulls[0].userId, kUser);
     }},
    {"PullingTickWaits", SyncStatus::pulling, [](Transitions &t) { t.tick(); }, SyncStatus::pulling, {},
     expectNoLogWrite, true},
    {"ReadyToPushTickWaits", SyncStatus::readyToPush, [](Transitions &t) { t.tick(); }, SyncStatus::readyToPush, {},
     expectNoLogWrite, true},
    {"PushingTickWaits", SyncStatus::pushing, [](Transitions &t) { t.tick(); }, SyncStatus::pushing, {},
     expectNoLogWrite, true},
    {"PullingFifthTickRetries", SyncStatus::pulling, [](Transitions &t) { t.tick(5); }, SyncStatus::readyToPull, {},
     {}, true},
    {"ReadyToPushFifthTickRetries", SyncStatus::readyToPush, [](Transitions &t) { t.tick(5); },
     SyncStatus::readyToPull, {}, {}, true},
    {"PushingFifthTickRetries", SyncStatus::pushing, [](Transitions &t) { t.tick(5); }, SyncStatus::readyToPull, {},
     {}, true},
    // No answer can come for a cycle an earlier run sent: the first tick pulls again.
    {"PullingOfAnEarlierRunIsPulledAgainAtOnce", SyncStatus::pulling, [](Transitions &t) { t.start(); },
     SyncStatus::pulling, {SyncStatus::pulling}, expectPulledAgain},
    {"ReadyToPushOfAnEarlierRunIsPulledAgainAtOnce", SyncStatus::readyToPush, [](Transitions &t) { t.start(); },
     SyncStatus::pulling, {SyncStatus::pulling}, expectPulledAgain},
    {"PushingOfAnEarlierRunIsPulledAgainAtOnce", SyncStatus::pushing, [](Transitions &t) { t.start(); },
     SyncStatus::pulling, {SyncStatus::pulling}, expectPulledAgain},
    {"ErrorTickResets", SyncStatus::error, [](Transitions &t) { t.start(); }, SyncStatus::readyToPull, {},
     [](Transitions &t) {
         EXPECT_TRUE(t.sync->pulls.isEmpty());
         t.tick();
         EXPECT_EQ(t.current().status, SyncStatus::pulling) << "the tick after pulls";
     }},
    {"PulledMerges", SyncStatus::pulling,
     [](Transitions &t) {
         t.answerPull({}, 2000);
     },
     SyncStatus::readyToPush, {SyncStatus::readyToPush},
     [](Transitions &t) {
         EXPECT_EQ(t.current().timestamp, std::optional<qint64>(2000));
         EXPECT_TRUE(t.sync->pushes.isEmpty()) << "the push waits 300 ms";
         ASSERT_EQ(t.delay.requested.size(), 1u);
         EXPECT_EQ(t.delay.requested[0], std::chrono::milliseconds(300));
     },
     true},
    {"ReadyToPushPushesAfterPause", SyncStatus::pulling,
     [](Transitions &t) {
         t.answerPull({}, 2000);
         t.afterPause();
     },
     SyncStatus::pushing, {SyncStatus::readyToPush, SyncStatus::pushing},
     [](Transitions &t) {
         ASSERT_EQ(t.sync->pushes.size(), 1);
         // The push carries 2000, the time of the pull's answer, and not the log's own
         // lastPulledAt of 1000.
         EXPECT_EQ(t.sync->pushes[0].lastPulledAt, 2000);
     },
     true},
    {"PushedFinishes", SyncStatus::pushing,
     [](Transitions &t) {
         t.answerPush(pushed(true, 3000));
     },
     SyncStatus::finished, {},
     [](Transitions &t) {
         // The log is finished as soon as the answer is in, so `to` already holds before this
         // pause ends, while the event list compared earlier was still empty.
         t.afterPause();
         EXPECT_EQ(t.emitted(), QList<SyncStatus>{SyncStatus::finished}) << "announced 300 ms later";
     },
     true},
    {"PullFails", SyncStatus::readyToPull,
     [](Transitions &t) {
         // The error is thrown while the tick sends the pull, so the error event comes in place of
         // pulling.
         t.sync->throwIn(QStringLiteral("pull"), HttpError(QStringLiteral("socket gone")));
         t.start();
     },
     SyncStatus::error, {SyncStatus::error}, [](Transitions &t) { expectStepError(t, "pull error"); }},
    {"PulledFails", SyncStatus::pulling,
     [](Transitions &t) {
         // Delivered straight to the repository, since answerPull() takes a numeric timestamp and
         // could not build this message.
         t.sync->deliverPulled(QJsonObject{{QStringLiteral("timestamp"), true}});
     },
     SyncStatus::error, {SyncStatus::error},
     [](Transitions &t) { expectStepError(t, "onPulled error"); }, true},
    {"PushFails", SyncStatus::pulling,
     [](Transitions &t) {
         // Has to be set before the answer, because the push goes out when the pause ends inside
         // this same trigger. readyToPush is still announced, pushing is not.
         t.sync->throwIn(QStringLiteral("push"), HttpError(QStringLiteral("socket gone")));
         t.answerPull({}, 2000);
         t.afterPause();
     },
     SyncStatus::error, {SyncStatus::readyToPush, SyncStatus::error},
     [](Transitions &t) { expectStepError(t, "push error"); }, true},
    {"PushedFails", SyncStatus::pushing,
     [](Transitions &t) {
         t.answerPush(QJsonObject{});
     },
     SyncStatus::error, {SyncStatus::error}, [](Transitions &t) { expectStepError(t, "onPushed error"); }, true},
    {"StoppedTickDoesNothing", SyncStatus::stopped,
     [](Transitions &t) {
         // start() ticks once and six more follow, beyond the five after which a waiting log would
         // be reset.
         t.start();
         t.tick(6);
     },
     SyncStatus::stopped, {}, expectNoLogWrite},
};

TEST_P(Transitions, MovesTheCurrentLogAsTheTableSays)
{
    const TransitionRow &row = GetParam();
    // A finished log is stored with timestamp 1500, so that the rotation has an answer time to
    // start from; the other stored logs get 0, meaning no answer yet.
    if (row.from && row.thisRun)
        reachInThisRun(*row.from);
    else if (row.from)
        seedLog(*row.from, 1000, row.from == SyncStatus::finished ? std::optional<qint64>(1500) : 0);
    row.trigger(*this);
    // currentStatus() keeps "no log" apart from a log; current() would return a default log for a
    // user without one.
    EXPECT_EQ(currentStatus(), row.to);
    EXPECT_EQ(emitted(), row.events);
    if (row.further)
        row.further(*this);
}

// GoogleTest appends the returned string to the test's name, so row names must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(ScheduleSync, Transitions, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<TransitionRow> &info) { return std::string(info.param.name); });

} // namespace
