/*
 * Drives the use case that ends a scheduled sync against fakes, so that each effect can be read
 * back. A call hands over a user id, a task and a socket, then the test looks at the task's
 * cancelled flag, the socket's disposed flag and the logs held by the fake repository. The handles
 * and the log do not depend on each other: a log that is missing or cannot be read does not keep
 * the handles from being released, and the answer is a success either way.
 */
#include "domain/usecases/sync/stop_schedule_sync_usecase.h"

#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "domain/usecases/sync/sync_test_support.h"
#include "fakes/fake_sync_reposity.h"
#include "fakes/manual_scheduler.h"
#include "support/async.h"
#include "support/platform_fixture.h"

namespace {

using namespace sync_test;

class StopScheduleSync : public PlatformFixture {};

TEST_F(StopScheduleSync, CancelsAndDisposesWhatItIsGivenAndStopsOnlyANamedUsersLog)
{
    struct Row {
        const char *name;
        bool withTask;
        bool withSocket;
        QString userId;
        bool logStopped;
    };
    const Row rows[] = {
        {"as the sync state holder calls it: handles, no user", true, true, QString(), false},
        {"handles and a user", true, true, kUser, true},
        {"a user without handles", false, false, kUser, true},
        {"nothing at all", false, false, QString(), false},
        {"a user without a current log", true, false, QStringLiteral("nobody"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto sync = std::make_shared<FakeSyncReposity>();
        const SyncLog log = sync->seed(SyncLog{.status = SyncStatus::pushing, .user = User{.id = kUser}, .lastPulledAt = 5});
        // Seeded second, so it is the newest entry: a lookup that simply took the last log would
        // stop this one and leave logs[0] pushing.
        const SyncLog marker =
            sync->seed(SyncLog{.status = SyncStatus::finished, .user = User{.id = kUser}, .lastPulledAt = 0});
        // Task and socket exist in every row, even when withheld from the call, so that the row
        // can also prove they were left alone.
        auto task = std::make_shared<ManualScheduledTask>(QStringLiteral("*/5 * * * * *"), Scheduler::Job{});
        auto socket = std::make_shared<FakeSyncSocket>(kUser);
        // Without a listener, isListening would be false from the start and the rows that withhold
        // the socket would fail.
        socket->on(QStringLiteral("pulled"), [](const QJsonValue &) {});

        StopScheduleSyncUseCase stop(sync);
        const auto answer = awaitTask(stop.call(SyncParams{.userId = row.userId,
                                                          .scheduledTask = row.withTask ? task : nullptr,
                                                          .socket = row.withSocket ? socket : nullptr}));
        EXPECT_TRUE(answer.success);
        EXPECT_EQ(task->cancelled, row.withTask);
        EXPECT_EQ(socket->disposed, row.withSocket);
        EXPECT_EQ(socket->isListening(QStringLiteral("pulled")), !row.withSocket);
        EXPECT_EQ(sync->logs[0].status, row.logStopped ? SyncStatus::stopped : SyncStatus::pushing);
        EXPECT_EQ(sync->logs[0].id, log.id);
        EXPECT_EQ(sync->logs[1], marker) << "the first-sync marker is never touched";
        EXPECT_EQ(sync->wasCalled(QStringLiteral("getLastByUser")), true) << "the log is looked up in every case";
    }
}

TEST_F(StopScheduleSync, AStoreErrorWhileMarkingTheLogStillStopsAndAnswersSuccess)
{
    QStringList errors;
    Logger::setSink([&](Logger::Level level, const QString &line) {
        if (level == Logger::Level::error)
            errors.append(line);
    });
    auto sync = std::make_shared<FakeSyncReposity>();
    sync->throwIn(QStringLiteral("getLastByUser"), StoreError(QStringLiteral("disk full")));
    auto task = std::make_shared<ManualScheduledTask>(QStringLiteral("*/5 * * * * *"), Scheduler::Job{});
    auto socket = std::make_shared<FakeSyncSocket>(kUser);

    StopScheduleSyncUseCase stop(sync);
    const auto answer = awaitTask(stop.call(SyncParams{.userId = kUser, .scheduledTask = task, .socket = socket}));
    // The sink holds a reference to the local errors list, so it is removed before an ASSERT can
    // return early and end that list's life.
    Logger::setSink({});
    EXPECT_TRUE(answer.success);
    EXPECT_TRUE(task->cancelled);
    EXPECT_TRUE(socket->disposed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("disk full")));
}

} // namespace
