#include "app/features/sync/bloc/sync_cubit.h"
#include "core/utils/errors.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"
#include "app/features/sync/sync_test_support.h"

namespace {

class SyncCubitTest : public UiFixture, protected SyncCubitRig {};

TEST_F(SyncCubitTest, StatusEventsOfBothEnginesBecomeStatesAndRepeatsKeepTheFirstTime)
{
    auto cubit = make();
    StateRecorder<SyncCubit> states(*cubit);
    EXPECT_EQ(cubit->state().status, SyncStatus::readyToPull);
    EXPECT_FALSE(cubit->state().lastSyncTime);

    processEvents(); // the leading readyToPull of each stream
    const DateTime first = clock->now();
    ASSERT_TRUE(cubit->state().lastSyncTime);
    EXPECT_EQ(*cubit->state().lastSyncTime, first);

    clock->advanceMs(5000);
    scheduleEvents.add({SyncStatus::pulling});
    processEvents();
    const DateTime pulling = clock->now();
    clock->advanceMs(5000);
    firstEvents.add({SyncStatus::pulling}); // the same status: no new state, the time stays
    processEvents();
    EXPECT_EQ(cubit->state().status, SyncStatus::pulling);
    EXPECT_EQ(*cubit->state().lastSyncTime, pulling);

    firstEvents.add({SyncStatus::error, makeFailure(Failure{.message = QStringLiteral("socket gone")})});
    processEvents();
    EXPECT_EQ(cubit->state().status, SyncStatus::error);
    ASSERT_EQ(states.count(), 3); // readyToPull, pulling, error
}

// A retried first sync that fails again must reach the screen waiting for it: each
// failure is a state of its own, told once whether the engine sends an event, only
// answers with the failure, or both.
TEST_F(SyncCubitTest, EveryFailureIsAStateOfItsOwnAndOneFailureIsToldOnce)
{
    auto cubit = make();
    processEvents();
    StateRecorder<SyncCubit> states(*cubit);

    clock->advanceMs(1000);
    firstEvents.add({SyncStatus::error});
    processEvents();
    const DateTime failedAt = clock->now();
    clock->advanceMs(1000);
    firstEvents.add({SyncStatus::error}); // a socket's connect_error: no failure attached
    processEvents();
    EXPECT_EQ(states.count(), 2);
    EXPECT_EQ(*cubit->state().lastSyncTime, failedAt); // the status did not change

    const struct {
        const char *name;
        std::function<void(SyncCubitRig &)> script;
    } cases[] = {
        {"answered only", [](SyncCubitRig &r) { r.first->queue(DataResponse<void>::fail()); }},
        {"thrown", [](SyncCubitRig &r) { r.first->throwNext(std::runtime_error("store gone")); }},
        {"an event and the answer",
         [](SyncCubitRig &r) {
             r.first->onCall = [&r](const SyncParams &) { r.firstEvents.add({SyncStatus::error}); };
             r.first->queue(DataResponse<void>::fail());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(*this);
        const int before = states.count();
        cubit->fistSync(false, QStringLiteral("u1"));
        processEvents();
        processEvents();
        EXPECT_EQ(states.count(), before + 1);
        EXPECT_EQ(cubit->state().status, SyncStatus::error);
        first->onCall = nullptr;
    }

    // The same for a schedule whose channel does not connect.
    schedule->onCall = [this](const SyncParams &) { scheduleEvents.add({SyncStatus::error}); };
    schedule->queue(DataResponse<SyncTask>::fail());
    const int before = states.count();
    awaitTask(cubit->scheduleSync(SyncType::auto_, QStringLiteral("u1")));
    processEvents();
    EXPECT_EQ(states.count(), before + 1);

    // A success after the failures is again a plain change of status.
    firstEvents.add({SyncStatus::firstSyncFinished});
    processEvents();
    EXPECT_EQ(cubit->state().status, SyncStatus::firstSyncFinished);
}

TEST_F(SyncCubitTest, ScheduleOutcomes)
{
    const struct {
        const char *name;
        std::function<void(SyncCubitRig &)> script;
        SyncStatus status;
    } cases[] = {
        {"started", [](SyncCubitRig &) {}, SyncStatus::disconnected},
        {"success without a task", [](SyncCubitRig &r) { r.schedule->queue(DataResponse<SyncTask>::ok()); }, SyncStatus::error},
        {"failure", [](SyncCubitRig &r) { r.schedule->queue(DataResponse<SyncTask>::fail()); }, SyncStatus::error},
        {"throws", [](SyncCubitRig &r) { r.schedule->throwNext(HttpError(QStringLiteral("down"), 500)); }, SyncStatus::error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SyncCubitRig rig;
        c.script(rig);
        auto cubit = rig.make();
        awaitTask(cubit->scheduleSync(SyncType::auto_, QStringLiteral("u1")));
        EXPECT_EQ(cubit->state().status, c.status);
        ASSERT_EQ(rig.schedule->calls.size(), 1);
        const SyncParams &p = rig.schedule->calls[0];
        EXPECT_EQ(p.userId, QStringLiteral("u1"));
        EXPECT_EQ(p.schemaVersion, QStringLiteral("1.0.0"));
        EXPECT_FALSE(p.scheduledTask);
        EXPECT_FALSE(p.isFullData);
    }
}

// A second schedule while the status is already disconnected emits nothing, yet its
// handles are the live ones: stop and dispose must end those, not the first ones.
TEST_F(SyncCubitTest, StopEndsTheLatestScheduleEvenWhenItsStateWasNoChange)
{
    auto cubit = make();
    const auto firstTask = std::make_shared<Task>();
    const auto secondTask = std::make_shared<Task>();
    schedule->queue(started(firstTask));
    schedule->queue(started(secondTask));
    awaitTask(cubit->scheduleSync(SyncType::auto_, QStringLiteral("u1")));
    StateRecorder<SyncCubit> states(*cubit);
    awaitTask(cubit->scheduleSync(SyncType::auto_, QStringLiteral("u1")));
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(cubit->scheduledTask(), secondTask);

    cubit->dispose();
    ASSERT_EQ(stop->calls.size(), 1);
    EXPECT_EQ(stop->calls[0].scheduledTask, secondTask);
    EXPECT_EQ(states.count(), 0); // dispose never emits

    awaitTask(cubit->stopScheduleSync());
    ASSERT_EQ(stop->calls.size(), 2);
    EXPECT_EQ(stop->calls[1].scheduledTask, secondTask);
    EXPECT_EQ(stop->calls[1].userId, QString());
    EXPECT_EQ(cubit->state().status, SyncStatus::stopped);
}

TEST_F(SyncCubitTest, FirstSyncStartsAtOnceWithTheChosenContents)
{
    auto cubit = make();
    first->hold();
    cubit->fistSync(true, QStringLiteral("u1"));
    ASSERT_EQ(first->calls.size(), 1); // returned while the use case still runs
    EXPECT_TRUE(first->calls[0].isFullData);
    EXPECT_EQ(first->calls[0].userId, QStringLiteral("u1"));
    EXPECT_EQ(first->calls[0].schemaVersion, QStringLiteral("1.0.0"));
    first->throwNext(std::runtime_error("boom")); // a later throw is caught, not escaped
    cubit->fistSync(false, QStringLiteral("u1"));
    first->releaseAll();
    EXPECT_FALSE(first->calls[1].isFullData);
}

} // namespace
