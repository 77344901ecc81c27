#pragma once

#include "domain/usecases/sync/schedule_sync_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "fakes/fake_sync_reposity.h"
#include "fakes/fake_writing_reposities.h"
#include "fakes/manual_delay.h"
#include "fakes/manual_scheduler.h"
#include "support/async.h"
#include "support/platform_fixture.h"
#include "domain/usecases/sync/sync_test_support.h"

// The scheduled synchronisation over in-memory repositories, a hand-driven schedule
// and hand-driven 300 ms pauses, with the status stream listened to from the start.
class ScheduleSyncFixture : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        useCase = std::make_unique<ScheduleSyncUseCase>(sync, writing.notebooks, writing.stories, writing.pages,
                                                        profiles, scheduler, delay);
        subscription = useCase->status().listen([this](const SyncEvent &e) { received.append(e); });
    }
    void TearDown() override
    {
        useCase.reset();
        PlatformFixture::TearDown();
    }

    // The user's current log in `status`, from `lastPulledAt`, answered at `timestamp`.
    SyncLog seedLog(SyncStatus status, qint64 lastPulledAt = 1000, std::optional<qint64> timestamp = 0,
                    QString schemaVersion = QStringLiteral("1.0.0"))
    {
        return sync->seed(SyncLog{.status = status,
                                  .user = User{.id = sync_test::kUser},
                                  .message = QString(),
                                  .currentSchemaVersion = schemaVersion,
                                  .lastSyncedSchemaVersion = schemaVersion,
                                  .enableSchemaVersion = QStringLiteral("0.0.0"),
                                  .lastPulledAt = lastPulledAt,
                                  .timestamp = timestamp});
    }

    // call(): connects, schedules and runs the first tick at once.
    DataResponse<SyncTask> start()
    {
        auto answer = awaitTask(useCase->call(params));
        sync_test::drain();
        lastAnswer = answer;
        return answer;
    }
    void tick(int times = 1)
    {
        scheduler.fire(times);
        sync_test::drain();
    }
    // Lets a 300 ms pause of the engine end.
    void afterPause()
    {
        delay.advance(ScheduleSyncUseCase::stepPause);
        sync_test::drain();
    }
    void answerPull(QJsonObject changes = {}, qint64 timestamp = 2000)
    {
        sync->deliverPulled(sync_test::pulled(timestamp, changes));
        sync_test::drain();
    }
    void answerPush(const QJsonValue &message)
    {
        sync->deliverPushed(message);
        sync_test::drain();
    }
    // The user's current log brought to `status` (pulling, readyToPush or pushing) by
    // this run's own cycle, then how it got there forgotten: the events, the calls, the
    // pull and push sent and the pauses asked for.
    void reachInThisRun(SyncStatus status)
    {
        seedLog(SyncStatus::readyToPull);
        start();
        if (status == SyncStatus::readyToPush || status == SyncStatus::pushing)
            answerPull({}, 2000);
        if (status == SyncStatus::pushing)
            afterPause();
        EXPECT_EQ(current().status, status);
        received.clear();
        sync->calls.clear();
        sync->pulls.clear();
        sync->pushes.clear();
        delay.requested.clear();
    }
    // The pull of a cycle reached brings `onServer` (updated pages); then the push goes out.
    // What the pull announced to the open editor.
    QList<PulledPage> pullPagesThenPush(const QList<Page> &onServer)
    {
        QList<PulledPage> announced;
        const auto listening = useCase->pulledPages().listen([&](const PulledPage &p) { announced.append(p); });
        answerPull(QJsonObject{{QStringLiteral("pages"),
                                sync_test::changeSet(QJsonArray{}, sync_test::jsonList(onServer))}});
        sync_test::drain();
        afterPause();
        return announced;
    }
    // A whole cycle from a log ready to pull: pull, pulled, push.
    void runUpToPush(QJsonObject pulledChanges = {}, qint64 timestamp = 2000)
    {
        tick();
        answerPull(pulledChanges, timestamp);
        afterPause();
    }

    // The events after the readyToPull every listener receives first.
    QList<SyncStatus> emitted()
    {
        sync_test::drain();
        auto all = sync_test::statusesOf(received);
        if (!all.isEmpty() && all.first() == SyncStatus::readyToPull)
            all.removeFirst();
        return all;
    }
    SyncLog current() const
    {
        const auto log = sync->current(sync_test::kUser);
        return log.value_or(SyncLog{});
    }
    std::optional<SyncStatus> currentStatus() const
    {
        const auto log = sync->current(sync_test::kUser);
        return log ? std::optional<SyncStatus>(log->status) : std::nullopt;
    }

    FakeWritingReposities writing;
    std::shared_ptr<FakeSyncReposity> sync = std::make_shared<FakeSyncReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    ManualScheduler scheduler;
    ManualDelay delay;
    SyncParams params{.userId = sync_test::kUser, .schemaVersion = QStringLiteral("1.0.0")};
    std::optional<DataResponse<SyncTask>> lastAnswer;
    QList<SyncEvent> received;
    std::shared_ptr<StreamSubscription> subscription;
    std::unique_ptr<ScheduleSyncUseCase> useCase;
};
