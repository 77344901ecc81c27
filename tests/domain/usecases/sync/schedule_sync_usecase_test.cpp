/*
 * Exercises the scheduled synchronisation step by step and checks what it stores, sends and
 * announces. The tests fill in-memory repositories and then move the engine by hand in a fixed
 * order: start() runs the first tick, answerPull() delivers the server's changes, afterPause()
 * ends the 300 ms pause so that the push goes out, and answerPush() closes the cycle. From a
 * finished log one tick rotates and the next one pulls. Results are read from the stored items,
 * the recorded pulls and pushes, the status stream and the stream of pulled pages.
 */
#include "domain/usecases/sync/schedule_sync_fixture.h"

#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "domain/usecases/sync/sync_messages.h"

#include <QTimer>

namespace {

using namespace sync_test;
using namespace std::chrono_literals;

class ScheduleSync : public ScheduleSyncFixture {};

// --- call -------------------------------------------------------------------------

TEST_F(ScheduleSync, StartConnectsSchedulesEveryFiveSecondsAndTicksAtOnce)
{
    // The log is ready to pull so that the first tick has something to send; without any log the
    // call would fail before connecting or scheduling.
    seedLog(SyncStatus::readyToPull);
    const auto answer = start();
    ASSERT_TRUE(answer.success);
    ASSERT_TRUE(answer.data);
    ASSERT_EQ(sync->sockets.size(), 1);
    // Comparing shared pointers compares addresses, so the answer must hand out the very socket
    // the repository opened, not merely an equal one. The cast only brings both sides to the same
    // pointer type.
    EXPECT_EQ(answer.data->socket, std::static_pointer_cast<SyncSocket>(sync->socket()));
    ASSERT_EQ(scheduler.tasks.size(), 1);
    EXPECT_EQ(scheduler.last()->expression, QStringLiteral("*/5 * * * * *"));
    EXPECT_EQ(answer.data->scheduledTask, std::static_pointer_cast<ScheduledTask>(scheduler.last()));
    EXPECT_TRUE(sync->hasPushedHandler);
    EXPECT_EQ(sync->pulls.size(), 1) << "the first tick runs without waiting for the schedule";
    for (const char *event : {"connect_error", "connect_timeout", "disconnect", "pulled", "pushed"})
        EXPECT_TRUE(sync->socket()->isListening(QString::fromLatin1(event))) << event;
}

// A restart must take nothing over from the run before: the old socket, the old schedule and the
// ticks already counted all go, while the log itself stays and its pull is sent anew.
TEST_F(ScheduleSync, ARestartReplacesTheSocketAndTheScheduleAndSendsTheCycleAgainOnTheNewSocket)
{
    seedLog(SyncStatus::readyToPull);
    start(); // pull sent on the first socket
    tick(2); // waiting for its answer
    // Both are kept now, because after the restart socket() and last() return the new ones.
    const auto firstSocket = sync->socket();
    const auto firstTask = scheduler.last();

    start();
    EXPECT_TRUE(firstSocket->destroyed);
    EXPECT_TRUE(firstTask->cancelled);
    EXPECT_EQ(sync->sockets.size(), 2);
    EXPECT_EQ(scheduler.liveCount(), 1);
    EXPECT_EQ(sync->pulls.size(), 2) << "the answer to the first pull can no longer arrive";
    EXPECT_EQ(current().status, SyncStatus::pulling);

    // Two ticks were counted before the restart. Carried over, they would bring the count to five
    // at the third of these four ticks and the log would already be back at readyToPull.
    tick(4);
    EXPECT_EQ(current().status, SyncStatus::pulling) << "the new pull waits its own five ticks";
    tick();
    EXPECT_EQ(current().status, SyncStatus::readyToPull);

    // An answer that still reached the merge would move the log on to readyToPush, so the
    // unchanged status shows that the old handlers are cut off.
    firstSocket->deliver(QStringLiteral("pulled"), pulled(9000));
    EXPECT_EQ(current().status, SyncStatus::readyToPull) << "the destroyed socket reaches no handler";
}

// The log is the one thing that tells a new program about an unfinished cycle. Whether that cycle
// was waiting for its pull or its push to be answered, the new run starts it over with a pull.
TEST_F(ScheduleSync, ACycleLeftByAKilledProgramIsTakenUpAtTheNextStartsFirstTick)
{
    // (Left while ready to push, the program would be killed inside the 300 ms pause, which
    // a fake pause cannot leave behind: the transitions table covers that status.)
    for (const SyncStatus leftAt : {SyncStatus::pulling, SyncStatus::pushing}) {
        // Both passes share one fixture, so the trace names the status at fault, and the logs,
        // requests and events of the first pass are cleared before the second.
        SCOPED_TRACE(static_cast<int>(leftAt));
        sync->logs.clear();
        sync->pulls.clear();
        sync->pushes.clear();
        received.clear();
        reachInThisRun(leftAt);
        // The program dies with its socket; a new one starts on the same store.
        subscription.reset();
        // Reset before the next one is built: assigning the new object directly would construct it
        // while the old one still lives, and two use cases would share the repository, the
        // scheduler and the delay for a moment.
        useCase.reset();
        useCase = std::make_unique<ScheduleSyncUseCase>(sync, writing.notebooks, writing.stories, writing.pages,
                                                        profiles, scheduler, delay);
        // The new use case has a stream of its own, so it needs a listener of its own; the old
        // subscription belonged to the stream that is gone.
        subscription = useCase->status().listen([this](const SyncEvent &e) { received.append(e); });

        start();
        ASSERT_EQ(sync->pulls.size(), 1) << "no wait of five ticks";
        // For the cycle left at pushing, the log had already recorded a pull answer at 2000. The
        // new pull still asks from 1000, the log's lastPulledAt, so nothing between the two times
        // is skipped.
        EXPECT_EQ(sync->pulls[0].lastPulledAt, 1000);
        EXPECT_EQ(current().status, SyncStatus::pulling);
        EXPECT_EQ(emitted(), QList<SyncStatus>{SyncStatus::pulling});
        // The tick inside runUpToPush() meets a pull that is waiting and does no more than count;
        // the answer at 2500 then carries the cycle on as usual.
        runUpToPush({}, 2500);
        EXPECT_EQ(current().status, SyncStatus::pushing);
        EXPECT_EQ(sync->pushes.size(), 1);
    }
}

// The user id has to be checked before anything of the previous run is torn down. Otherwise a
// refused call would do what a successful restart does, destroy the socket and cancel the
// schedule, and leave no run at all.
TEST_F(ScheduleSync, AnEmptyUserIdFailsAndLeavesTheRunningSyncAlone)
{
    seedLog(SyncStatus::readyToPull);
    start();
    // Number of repository calls and list of events up to now; both must be the same after the
    // refused call, which shows that it neither read nor wrote nor announced anything.
    const auto calls = sync->calls.size();
    const auto eventsBefore = emitted();

    // start() passes the fixture's `params`, so emptying the id here is enough to make the second
    // call invalid.
    params.userId.clear();
    const auto answer = start();
    EXPECT_FALSE(answer.success);
    ASSERT_TRUE(answer.failure);
    EXPECT_EQ(answer.failure->message, QStringLiteral("用户校验失败"));
    EXPECT_EQ(answer.failure->type, ErrorType::common);
    EXPECT_EQ(sync->calls.size(), calls);
    EXPECT_EQ(emitted(), eventsBefore);
    EXPECT_FALSE(sync->socket()->destroyed);
    EXPECT_FALSE(scheduler.last()->cancelled);
}

// A connection can fail in two ways, as a failed answer or as a success that carries no socket.
// Both must end alike, since without a socket no answer could ever be delivered.
TEST_F(ScheduleSync, AFailedConnectionAnswersConnectFail)
{
    for (const bool withoutSocket : {false, true}) {
        SCOPED_TRACE(withoutSocket ? "success without a socket" : "connect refused");
        // The second pass needs a single fresh log and an empty event list, or the error of the
        // first pass would be counted again.
        sync->logs.clear();
        received.clear();
        seedLog(SyncStatus::readyToPull);
        // Each pass sets one kind of failure and takes back the other; with `connect` still
        // failing, the second pass would not get as far as the missing socket.
        sync->connectWithoutSocket = withoutSocket;
        if (!withoutSocket)
            sync->failOn.insert(QStringLiteral("connect"));
        else
            sync->failOn.remove(QStringLiteral("connect"));

        const auto answer = start();
        EXPECT_FALSE(answer.success);
        ASSERT_TRUE(answer.failure);
        EXPECT_EQ(answer.failure->message, QStringLiteral("connect fail"));
        EXPECT_EQ(emitted(), QList<SyncStatus>{SyncStatus::error});
        // With no task scheduled there is also no later tick that could try a pull on a connection
        // that does not exist.
        EXPECT_TRUE(scheduler.tasks.isEmpty());
        EXPECT_TRUE(sync->pulls.isEmpty());
    }
}

// Of the three socket signals two are announced and one goes to the log file's sink alone. None of
// them touches the sync log, whose retry is the business of the ticks.
TEST_F(ScheduleSync, SocketTroubleIsAnnouncedAsErrorWithoutFailureAndADisconnectIsLogged)
{
    QStringList infos;
    // The sink keeps info lines only, so that whatever is logged for the two errors at another
    // level does not disturb the count below.
    Logger::setSink([&](Logger::Level level, const QString &line) {
        if (level == Logger::Level::info)
            infos.append(line);
    });
    // A stopped log makes the first tick silent, so the events checked below can come from the
    // socket alone.
    seedLog(SyncStatus::stopped);
    start();
    sync->socket()->deliver(QStringLiteral("connect_error"), QStringLiteral("refused"));
    sync->socket()->deliver(QStringLiteral("connect_timeout"));
    sync->socket()->deliver(QStringLiteral("disconnect"), QStringLiteral("transport close"));
    // The sink refers to the local list `infos`, so it is removed before the first assertion: a
    // failing ASSERT returns from the test at once and would leave the logger with a reference to
    // a destroyed list.
    Logger::setSink({});

    // Three signals but two events: the disconnect adds none.
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::error, SyncStatus::error}));
    // A step that fails announces its error with a failure attached; an error event from the
    // socket comes without one, so a listener must not count on having it.
    EXPECT_FALSE(received.last().failure);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.first().contains(QStringLiteral("disconnected")));
    EXPECT_EQ(current().status, SyncStatus::stopped);
}

// --- the retry counter and the rotation -------------------------------------------

TEST_F(ScheduleSync, TheRetryCounterRestartsAfterFiveTicksAndAfterEveryAnswer)
{
    // The counter is seen through the status alone: it takes five ticks without an answer to bring
    // a waiting log back to readyToPull.
    seedLog(SyncStatus::readyToPull);
    start(); // this run's pull
    tick(4);
    EXPECT_EQ(current().status, SyncStatus::pulling) << "four ticks";
    tick();
    EXPECT_EQ(current().status, SyncStatus::readyToPull) << "the fifth";
    // The fifth tick only resets the status; sending the new pull takes this sixth one, which
    // makes it the second pull of the test.
    tick();
    EXPECT_EQ(current().status, SyncStatus::pulling);
    EXPECT_EQ(sync->pulls.size(), 2);

    // These four ticks bring the count to four again, one short of the reset, so that the answer
    // that follows is what decides the next step.
    tick(4);
    EXPECT_EQ(current().status, SyncStatus::pulling) << "the counter began at 0 again";
    answerPull(); // sets the counter back to 0
    // The pause is left standing, so the log stays at readyToPush and the ticks have something to
    // count against. Had the answer not reset the count, 4 + 1 would reach five at the first of
    // these ticks.
    tick(4);
    EXPECT_EQ(current().status, SyncStatus::readyToPush);
    tick();
    EXPECT_EQ(current().status, SyncStatus::readyToPull);
}

// One case of the starting point for the next log: what the old log holds and the lastPulledAt
// expected from it.
struct RotationRow {
    const char *name;
    std::optional<qint64> oldTimestamp;
    qint64 oldLastPulledAt;
    qint64 newLastPulledAt;
};

TEST_F(ScheduleSync, RotationOpensTheNextLogFromTheOldAnswerAndDeletesTheOldLog)
{
    // A timestamp of 0 counts as absent, just like no value: 1500 gives 1500, while none and 0
    // both fall back to the old lastPulledAt of 1000. Taking the 0 literally would make the next
    // pull start from the very beginning.
    const RotationRow rows[] = {
        {"from the old timestamp", 1500, 1000, 1500},
        {"no timestamp: the old starting point", std::nullopt, 1000, 1000},
        {"timestamp 0, no answer recorded: the old starting point", 0, 1000, 1000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sync->logs.clear();
        // A second finished log of the same user, with lastPulledAt 0. It must be neither chosen
        // as the current log nor deleted by the rotation, although it is finished too.
        const SyncLog marker = sync->seed(SyncLog{.status = SyncStatus::finished,
                                                  .user = User{.id = kUser},
                                                  .currentSchemaVersion = QStringLiteral("0.9.0"),
                                                  .lastPulledAt = 0,
                                                  .timestamp = 900});
        // The old log is at schema 0.9.0 while the call passes 1.0.0, so the two version fields of
        // the new log show which source each was filled from.
        const SyncLog old = seedLog(SyncStatus::finished, row.oldLastPulledAt, row.oldTimestamp, QStringLiteral("0.9.0"));
        received.clear();
        // The first tick of start() is the one that rotates; no further tick is wanted, as it
        // would pull.
        start();

        // Two logs are the marker and the new one. Three would mean that the old log was left
        // behind, one that the marker went with it.
        ASSERT_EQ(sync->logs.size(), 2);
        EXPECT_EQ(sync->logs[0], marker) << "the first-sync marker stays";
        const SyncLog next = current();
        // A new id shows that a log was created, and not the old one written over.
        EXPECT_NE(next.id, old.id);
        EXPECT_FALSE(next.id.isEmpty());
        EXPECT_EQ(next.status, SyncStatus::readyToPull);
        EXPECT_EQ(next.user, User{.id = kUser});
        EXPECT_EQ(next.message, std::optional<QString>(QString()));
        // The current version is the one the call passed in, the last synced version is what the
        // old log had as its current one.
        EXPECT_EQ(next.currentSchemaVersion, QStringLiteral("1.0.0"));
        EXPECT_EQ(next.lastSyncedSchemaVersion, QStringLiteral("0.9.0"));
        EXPECT_EQ(next.enableSchemaVersion, QStringLiteral("0.0.0"));
        EXPECT_EQ(next.lastPulledAt, row.newLastPulledAt);
        EXPECT_EQ(next.timestamp, std::optional<qint64>(0));
        EXPECT_TRUE(emitted().isEmpty()) << "no event";
    }
}

// --- a whole cycle ----------------------------------------------------------------

TEST_F(ScheduleSync, ATypicalCycleSendsThePullAndPushTheServerExpectsAndAnnouncesEachStep)
{
    // Starting from a finished log puts the rotation into the cycle too: the pull must ask from
    // 1500, the old answer time, and not from 1000.
    seedLog(SyncStatus::finished, 1000, 1500);
    // One item for each thing a push must decide: created, updated and deleted go out in the list
    // of that name, while p2, which gets no status here, and the on-demand p3 stay at home.
    writing.notebooks->put(notebook(QStringLiteral("n1"), QStringLiteral("New"), SyncItemStatus::created));
    writing.stories->put(story(QStringLiteral("s1"), QStringLiteral("Edited"), SyncItemStatus::updated));
    writing.pages->put(page(QStringLiteral("p1"), QStringLiteral("Gone"), {}, SyncItemStatus::deleted));
    writing.pages->put(page(QStringLiteral("p2"), QStringLiteral("Calm"), QStringLiteral("x")));
    writing.pages->put(page(QStringLiteral("p3"), QStringLiteral("Later"), {}, SyncItemStatus::onDemand));
    writing.pages->put(page(QStringLiteral("p4"), QStringLiteral("Typed"), QStringLiteral("new"),
                            SyncItemStatus::updated));

    // From a finished log the first tick only rotates, so a second one is needed before there is a
    // pull to look at.
    start(); // rotation
    tick();  // pull
    ASSERT_EQ(sync->pulls.size(), 1);
    EXPECT_EQ(sync->pulls[0].lastPulledAt, 1500);
    EXPECT_EQ(sync->pulls[0].schemaVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(sync->pulls[0].userId, kUser);

    answerPull({}, 2000);
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    // A reference into the recorded pushes, used again to build the answer. It stays valid because
    // no second push is recorded in this test.
    const auto &push = sync->pushes[0];
    // The push is based on the state the pull has just brought, hence 2000, although the log still
    // has 1500 as its lastPulledAt.
    EXPECT_EQ(push.lastPulledAt, 2000);
    EXPECT_EQ(push.userId, kUser);
    EXPECT_EQ(idsOf(push.notebooks.created), QStringList{QStringLiteral("n1")});
    EXPECT_TRUE(push.notebooks.updated.isEmpty());
    EXPECT_EQ(idsOf(push.stories.updated), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(idsOf(push.pages.updated), QStringList{QStringLiteral("p4")});
    // A deletion travels as an id alone, where created and updated items are sent whole.
    EXPECT_EQ(push.pages.deleted, QList<QString>{QStringLiteral("p1")});
    EXPECT_TRUE(push.pages.created.isEmpty()) << "synced and on-demand pages are never sent";

    // The server echoes what it was sent, list by list, with its own time 3000 and schema version
    // 1.0.1. The echo is what lets the stored items be marked as synced.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.1"),
                      QJsonObject{{QStringLiteral("notebooks"), changeSet(jsonList(push.notebooks.created))},
                                  {QStringLiteral("stories"), changeSet({}, jsonList(push.stories.updated))},
                                  {QStringLiteral("pages"), changeSet({}, jsonList(push.pages.updated),
                                                                      ids({QStringLiteral("p1")}))}}));
    const SyncLog finished = current();
    EXPECT_EQ(finished.status, SyncStatus::finished);
    // The push's answer replaces the 2000 recorded for the pull, so that the next cycle does not
    // ask for changes the push already covers.
    EXPECT_EQ(finished.timestamp, std::optional<qint64>(3000));
    EXPECT_EQ(finished.currentSchemaVersion, QStringLiteral("1.0.1"));
    EXPECT_EQ(finished.lastSyncedSchemaVersion, QStringLiteral("1.0.0"));
    // lastPulledAt stays as it was until the rotation; the new starting point waits in
    // `timestamp`.
    EXPECT_EQ(finished.lastPulledAt, 1500);
    EXPECT_EQ(writing.notebooks->stored(QStringLiteral("n1"))->syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(writing.stories->stored(QStringLiteral("s1"))->syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("p4"))->syncStatus, SyncItemStatus::synced);

    // The log is finished by now, but the finished event comes one pause later, hence the second
    // look at the same list below.
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::readyToPush, SyncStatus::pushing}));
    afterPause();
    EXPECT_EQ(emitted(), (QList<SyncStatus>{SyncStatus::pulling, SyncStatus::readyToPush, SyncStatus::pushing,
                                            SyncStatus::finished}));

    // Both values cross over from the finished log: its timestamp 3000 becomes lastPulledAt, and
    // its version 1.0.1 becomes the last synced version.
    tick(); // the next rotation starts from the push's answer
    EXPECT_EQ(current().lastPulledAt, 3000);
    EXPECT_EQ(current().lastSyncedSchemaVersion, QStringLiteral("1.0.1"));
}

// --- pulled ------------------------------------------------------------------------

TEST_F(ScheduleSync, PulledChangesWinOverStoredOnesButKeepTheLocalSyncStatusAndAnUnsentText)
{
    // Each page stands for one way a pulled item can meet the store, and the answer names them all
    // at once, so that the cases are also seen not to disturb one another.
    reachInThisRun(SyncStatus::pulling);
    writing.pages->put(page(QStringLiteral("known"), QStringLiteral("Mine"), QStringLiteral("local")));
    // Holds text that was not sent yet, and the test sets no last exchanged text for it. In the
    // tests further down that do set one, the two texts are merged instead.
    writing.pages->put(page(QStringLiteral("edited"), QStringLiteral("Mine"), QStringLiteral("unpushed"),
                            SyncItemStatus::updated));
    writing.pages->put(page(QStringLiteral("calm"), QStringLiteral("Mine"), QStringLiteral("as sent")));
    // The server will bring exactly this title and text, so the page must not be announced as
    // changed.
    writing.pages->put(page(QStringLiteral("same"), QStringLiteral("Mine"), QStringLiteral("as sent")));
    writing.pages->put(page(QStringLiteral("doomed"), QStringLiteral("Bye")));
    QList<PulledPage> announced;
    const auto listening = useCase->pulledPages().listen([&](const PulledPage &p) { announced.append(p); });

    Page moved = page(QStringLiteral("edited"), QStringLiteral("Theirs"), QStringLiteral("server"));
    // Neither title nor text, so it shows that the remaining fields are taken from the server even
    // when the local text is kept.
    moved.order = 7;
    answerPull(QJsonObject{
        {QStringLiteral("pages"),
         changeSet(jsonList(QList<Page>{page(QStringLiteral("known"), QStringLiteral("Theirs"), QStringLiteral("server")),
                                        page(QStringLiteral("fresh"), QStringLiteral("New"), QStringLiteral("hello"))}),
                   jsonList(QList<Page>{moved,
                                        page(QStringLiteral("calm"), QStringLiteral("Theirs"), QStringLiteral("server")),
                                        page(QStringLiteral("same"), QStringLiteral("Mine"), QStringLiteral("as sent")),
                                        page(QStringLiteral("unknown"), QStringLiteral("Lost"))}),
                   ids({QStringLiteral("doomed")}))}});

    // The pull lists this page as created, although the store has it. The stored row is left
    // alone, including its text.
    const auto known = writing.pages->stored(QStringLiteral("known"));
    EXPECT_EQ(known->content, QStringLiteral("local")) << "a created item the store holds stays as stored";
    const auto fresh = writing.pages->stored(QStringLiteral("fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->content, QStringLiteral("hello"));
    // A page taken from the server is stored as synced; with any status that is still to be sent
    // it would go straight back in this cycle's push.
    EXPECT_EQ(fresh->syncStatus, SyncItemStatus::synced);
    const auto calm = writing.pages->stored(QStringLiteral("calm"));
    EXPECT_EQ(calm->content, QStringLiteral("server")) << "a page with nothing unsent takes the server's text";
    EXPECT_EQ(calm->title, QStringLiteral("Theirs"));
    EXPECT_EQ(calm->syncStatus, SyncItemStatus::synced);

    // The unsent edit is neither lost nor overwritten: it stays to be sent, the
    // server's text waits among the page's versions, the rest is the server's.
    const auto edited = writing.pages->stored(QStringLiteral("edited"));
    EXPECT_EQ(edited->content, QStringLiteral("unpushed"));
    EXPECT_EQ(edited->title, QStringLiteral("Mine"));
    EXPECT_EQ(edited->order, 7);
    EXPECT_EQ(edited->syncStatus, SyncItemStatus::updated) << "still goes out with this cycle's push";
    const QList<PageVersion> kept = writing.pages->versions.value(QStringLiteral("edited"));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last().title, QStringLiteral("Theirs"));
    EXPECT_EQ(kept.last().content, QStringLiteral("server"));
    EXPECT_FALSE(writing.pages->stored(QStringLiteral("unknown"))) << "an updated item the store lacks is dropped";
    // A deletion pulled is in step with the server, and is not sent back: sent back, it
    // would undo a restore another machine made meanwhile.
    const auto doomed = writing.pages->stored(QStringLiteral("doomed"));
    // A pulled deletion keeps the row and sets its status to -1, so the page can still be
    // restored.
    EXPECT_EQ(doomed->status, -1);
    EXPECT_EQ(doomed->syncStatus, SyncItemStatus::synced);

    // The pages whose text changed are announced, with the server's text.
    sync_test::drain();
    // Seven ids came in and two are announced: `known` kept its text, `same` brought the same
    // text, `fresh` is new, `unknown` is not stored and `doomed` is a deletion.
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[0].id, QStringLiteral("edited"));
    EXPECT_TRUE(announced[0].keptLocal);
    // Even where the local text is kept, the event carries the server's text in `content`.
    EXPECT_EQ(announced[0].content, QStringLiteral("server"));
    EXPECT_EQ(announced[1].id, QStringLiteral("calm"));
    EXPECT_FALSE(announced[1].keptLocal);
    EXPECT_EQ(announced[1].title, QStringLiteral("Theirs"));

    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    // Of all the pages just merged, the one with the unsent edit is the only one to go out; the
    // rest are in step with the server.
    EXPECT_EQ(idsOf(sync->pushes[0].pages.updated), QStringList{QStringLiteral("edited")});
    EXPECT_EQ(sync->pushes[0].pages.updated[0].content, QStringLiteral("unpushed"));
    EXPECT_TRUE(sync->pushes[0].pages.deleted.isEmpty());
}

// A page edited here since it was last exchanged, and changed on the server too: the
// two texts are merged against the last exchanged one, and the merge goes out.
TEST_F(ScheduleSync, AnUnsentEditIsMergedWithThePulledTextAgainstTheLastExchangedOne)
{
    // Two pages are pulled, one whose texts and titles merge cleanly and one whose titles clash,
    // to show that title and text are settled separately.
    reachInThisRun(SyncStatus::pulling);
    // Stores a page that was last exchanged as the base title and text and has since been edited
    // to `title` and `content`; its status says that the edit is still unsent.
    const auto edited = [&](const char *id, const QString &title, const QString &content, const QString &baseTitle,
                            const QString &baseContent) {
        Page p = page(QString::fromLatin1(id), title, content, SyncItemStatus::updated);
        p.syncedTitle = baseTitle;
        p.syncedContent = baseContent;
        writing.pages->put(p);
    };
    // Here the base is "Opening". This machine added two lines and the server adds one, so the
    // merge has an insertion from each side at the same place.
    edited("lines", QStringLiteral("Draft"), QStringLiteral("Opening\nmine one\nmine two"), QStringLiteral("Draft"),
           QStringLiteral("Opening"));
    // The reverse case: the text is unchanged here and changes on the server, while the title is
    // changed on both sides in ways that do not merge.
    edited("titles", QStringLiteral("Draft mine"), QStringLiteral("The cat sat."), QStringLiteral("Draft"),
           QStringLiteral("The cat sat."));
    QList<PulledPage> announced;
    const auto listening = useCase->pulledPages().listen([&](const PulledPage &p) { announced.append(p); });

    answerPull(QJsonObject{
        {QStringLiteral("pages"),
         changeSet(QJsonArray{},
                   jsonList(QList<Page>{page(QStringLiteral("lines"), QStringLiteral("Draft (theirs)"),
                                             QStringLiteral("Opening\ntheirs")),
                                        page(QStringLiteral("titles"), QStringLiteral("Draft theirs"),
                                             QStringLiteral("The black cat sat."))}))}});

    const auto lines = writing.pages->stored(QStringLiteral("lines"));
    // This machine's lines come first and the server's follow, each of them once.
    EXPECT_EQ(lines->content, QStringLiteral("Opening\nmine one\nmine two\ntheirs"));
    EXPECT_EQ(lines->title, QStringLiteral("Draft (theirs)")) << "only the server changed the title";
    EXPECT_EQ(lines->syncStatus, SyncItemStatus::updated) << "the merge goes out with this cycle's push";
    // The next base is the server's text and not the merged one. With the merge as base, the two
    // local lines would no longer count as changes still to be sent.
    EXPECT_EQ(lines->syncedContent, std::optional<QString>(QStringLiteral("Opening\ntheirs")));
    // The merged page contains everything the server sent, so its text is not stored a second time
    // as a version.
    for (const PageVersion &v : writing.pages->versions.value(QStringLiteral("lines")))
        EXPECT_NE(v.content, QStringLiteral("Opening\ntheirs")) << "nothing needed keeping apart";

    // Both renamed the page and the titles do not merge: the server's title is taken, as
    // every other machine takes it, and this machine's page is a version (the author is told).
    const auto titles = writing.pages->stored(QStringLiteral("titles"));
    // With the local text equal to the base, the server's change is simply taken over.
    EXPECT_EQ(titles->content, QStringLiteral("The black cat sat."));
    EXPECT_EQ(titles->title, QStringLiteral("Draft theirs"));
    const QList<PageVersion> kept = writing.pages->versions.value(QStringLiteral("titles"));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last().title, QStringLiteral("Draft mine"));

    sync_test::drain();
    ASSERT_EQ(announced.size(), 2);
    // `merged` says that the texts were brought together, `keptLocal` that something was set apart
    // as a version. The first page has the one without the other, the second has both.
    EXPECT_TRUE(announced[0].merged);
    EXPECT_FALSE(announced[0].keptLocal);
    EXPECT_EQ(announced[0].mergedContent, lines->content);
    // The event also carries the text this machine held before the merge, beside the merged one.
    EXPECT_EQ(announced[0].localContent, QStringLiteral("Opening\nmine one\nmine two"));
    EXPECT_EQ(announced[0].content, QStringLiteral("Opening\ntheirs")) << "the server's text";
    EXPECT_TRUE(announced[1].merged);
    EXPECT_TRUE(announced[1].keptLocal);
    // The version that was kept is this machine's own page, since the server's title won.
    EXPECT_TRUE(announced[1].keptOwnText);

    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    const QList<Page> &sent = sync->pushes[0].pages.updated;
    // The page is looked up by id, as the position in the push is not what is being checked.
    const auto sentLines = std::find_if(sent.cbegin(), sent.cend(), [](const Page &p) { return p.id == "lines"; });
    ASSERT_NE(sentLines, sent.cend());
    EXPECT_EQ(sentLines->content, QStringLiteral("Opening\nmine one\nmine two\ntheirs"));
}

// An acknowledged push keeps, beside the page, the text it was made on and the server time
// of its answer, until the next push or a pull that brings the page. A page the server did
// not have before, or a push that left the text as it was, keeps none.
TEST_F(ScheduleSync, AnAcknowledgedPushKeepsTheTextItWasMadeOnUntilTheNextPushOrAPullBringsThePage)
{
    // Three pages go out in one push to show when a push base is kept: a changed text, a text that
    // is unchanged although the page is sent, and a page the server did not have.
    seedLog(SyncStatus::readyToPull);
    Page edited = page(QStringLiteral("edited"), QStringLiteral("Draft"), QStringLiteral("Opening\nmine"),
                       SyncItemStatus::updated);
    edited.syncedTitle = QStringLiteral("Draft");
    edited.syncedContent = QStringLiteral("Opening");
    writing.pages->put(edited);
    Page moved = page(QStringLiteral("moved"), QStringLiteral("Moved"), QStringLiteral("as sent"),
                      SyncItemStatus::updated);
    // The order is the change that is sent; title and text equal the last exchanged ones.
    moved.order = 3;
    moved.syncedTitle = QStringLiteral("Moved");
    moved.syncedContent = QStringLiteral("as sent");
    writing.pages->put(moved);
    writing.pages->put(page(QStringLiteral("young"), QStringLiteral("Young"), QStringLiteral("new here"),
                            SyncItemStatus::created));
    // Answers the latest push as applied at server time `at` by echoing its created and updated
    // pages. The push is copied first, so the message does not depend on the recorded list.
    const auto acknowledge = [&](qint64 at) {
        const auto sent = sync->pushes.last();
        answerPush(pushed(true, at, QStringLiteral("1.0.0"),
                          QJsonObject{{QStringLiteral("pages"),
                                       changeSet(jsonList(sent.pages.created), jsonList(sent.pages.updated))}}));
    };
    start();
    answerPull();
    afterPause();
    acknowledge(3000);

    // Returns a copy of the page's push base text, empty if the page has none.
    const auto base = [&](const char *id) { return writing.pages->stored(QString::fromLatin1(id))->pushBaseContent; };
    // The acknowledgement shifts the texts by one: the last exchanged "Opening" becomes the push
    // base, and the pushed "Opening\nmine" becomes the last exchanged text. The base is stamped
    // with the answer's time, 3000.
    EXPECT_EQ(base("edited"), std::optional<QString>(QStringLiteral("Opening")));
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->pushBaseAt, 3000);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->pushBaseTitle,
              std::optional<QString>(QStringLiteral("Draft")));
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->syncedContent,
              std::optional<QString>(QStringLiteral("Opening\nmine")));
    EXPECT_FALSE(base("moved")) << "the push left the text as it was";
    EXPECT_FALSE(base("young")) << "no other machine can have pushed over a page new to the server";

    // A second push, the page's text typed on: its base is the text the first push left.
    Page typed = *writing.pages->stored(QStringLiteral("edited"));
    // A further edit on top of the acknowledged page; the status has to be set as well, because it
    // is what selects the page for the next push.
    typed.content = QStringLiteral("Opening\nmine\nmore");
    typed.syncStatus = SyncItemStatus::updated;
    awaitTask(writing.pages->update(typed));
    // Ends the pause before the finished event, so that the next afterPause() belongs to the
    // second cycle.
    afterPause();
    tick(); // rotation
    runUpToPush({}, 4000);
    acknowledge(5000);
    // The base moves up by one push, from "Opening" to "Opening\nmine"; the older base is gone.
    EXPECT_EQ(base("edited"), std::optional<QString>(QStringLiteral("Opening\nmine")));
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->pushBaseAt, 5000);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->syncedContent, std::optional<QString>(typed.content));

    // A pull that brings the page ends it, whether it took the pulled text or not.
    afterPause();
    // Again a rotation first, after which runUpToPush() ticks once more to pull.
    tick();
    runUpToPush(QJsonObject{{QStringLiteral("pages"),
                             changeSet(QJsonArray{}, jsonList(QList<Page>{page(QStringLiteral("edited"),
                                                                               QStringLiteral("Draft"),
                                                                               QStringLiteral("Opening\nmine\nmore\ntheirs"))}))}},
                6000);
    // The page had no unsent edit and the pulled text holds everything that was pushed, so the
    // server's text is taken as it is.
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->content, QStringLiteral("Opening\nmine\nmore\ntheirs"));
    // All three push base fields are cleared together; the time goes back to 0, which stands for
    // no base.
    EXPECT_FALSE(base("edited"));
    EXPECT_FALSE(writing.pages->stored(QStringLiteral("edited"))->pushBaseTitle);
    EXPECT_EQ(writing.pages->stored(QStringLiteral("edited"))->pushBaseAt, 0);
}

// Two machines pulled before either pushed, so each pushed over what the other had not
// seen, and the server kept the other machine's push. The next pull brings a text that
// lacks what this machine pushed: it is merged with the page's text against the push base
// and goes out again. A text that holds it (the other machine merged it in) is taken.
TEST_F(ScheduleSync, ATextPushedOverThisMachinesOwnPushIsMergedWithItAndSentAgain)
{
    // One page of the test. `expected` is the text after the pull, and `status` tells whether the
    // page has to go out again.
    struct Row {
        const char *id;
        std::optional<QString> typedSince; // an edit after the push, not sent yet
        QString server;                     // what the next pull brings, titled
        QString serverTitle;
        QString expected;
        SyncItemStatus status;
    };
    // The text this machine pushes for every row, over the common base "Opening".
    const QString pushedHere = QStringLiteral("Opening\nA one\nA two");
    // For the first row the base is "Opening", this machine has added "A one" and "A two" and the
    // server "B one", which gives all four lines. In the last row the server's text already holds
    // the pushed lines, so the result equals it and nothing is left to send.
    const QList<Row> rows{
        {"pushedOver", std::nullopt, QStringLiteral("Opening\nB one"), QStringLiteral("Draft"),
         QStringLiteral("Opening\nA one\nA two\nB one"), SyncItemStatus::updated},
        {"pushedOverAndTypedOn", QStringLiteral("Opening\nA one\nA two\nA three"), QStringLiteral("Opening\nB one"),
         QStringLiteral("Draft"), QStringLiteral("Opening\nA one\nA two\nA three\nB one"), SyncItemStatus::updated},
        // The other machine pushed the text it had from the server, with a new title.
        {"retitledThere", std::nullopt, QStringLiteral("Opening"), QStringLiteral("Draft (B)"), pushedHere,
         SyncItemStatus::updated},
        {"mergedThere", std::nullopt, QStringLiteral("Opening\nA one\nA two\nB one"), QStringLiteral("Draft"),
         QStringLiteral("Opening\nA one\nA two\nB one"), SyncItemStatus::synced},
    };
    seedLog(SyncStatus::readyToPull);
    for (const Row &row : rows) {
        // Before the push the pages are alike, each with an edit over the last exchanged
        // "Opening", so that the acknowledgement leaves "Opening" as their push base.
        Page p = page(QString::fromLatin1(row.id), QStringLiteral("Draft"), pushedHere, SyncItemStatus::updated);
        p.syncedTitle = QStringLiteral("Draft");
        p.syncedContent = QStringLiteral("Opening");
        writing.pages->put(p);
    }
    start();
    answerPull();
    afterPause();
    const auto sent = sync->pushes.last();
    // The answer's time, 3000, becomes both the pages' push base time and, after the rotation, the
    // time the next pull asks from. Being equal, they mark that pull as the first one after the
    // push.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"),
                      QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(sent.pages.updated))}}));
    QList<Page> onServer;
    for (const Row &row : rows) {
        const QString id = QString::fromLatin1(row.id);
        // The rows start from an acknowledged page. If it were still unsent, the test would show
        // the ordinary merge of an edit and not the case of a push that was overwritten.
        ASSERT_EQ(writing.pages->stored(id)->syncStatus, SyncItemStatus::synced);
        // Only the second row has an edit after the push, which makes its page an unsent one when
        // the pull arrives.
        if (row.typedSince) {
            Page typed = *writing.pages->stored(id);
            typed.content = *row.typedSince;
            typed.syncStatus = SyncItemStatus::updated;
            awaitTask(writing.pages->update(typed));
        }
        onServer.append(page(id, row.serverTitle, row.server));
    }
    QList<PulledPage> announced;
    const auto listening = useCase->pulledPages().listen([&](const PulledPage &p) { announced.append(p); });

    // Lets the finished event of the first cycle go by, then rotates; the pull itself comes with
    // the tick inside runUpToPush().
    afterPause();
    tick(); // rotation
    runUpToPush(QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(onServer))}}, 4000);

    ASSERT_EQ(sync->pushes.size(), 2);
    const QList<Page> &again = sync->pushes.last().pages.updated;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QString::fromLatin1(row.id);
        const auto stored = writing.pages->stored(id);
        // For "retitledThere" the server's text equals the push base, which in a plain comparison
        // looks like an unchanged page. The pushed lines must nevertheless survive and be sent
        // again.
        EXPECT_EQ(stored->content, row.expected);
        EXPECT_EQ(stored->syncStatus, row.status);
        EXPECT_EQ(stored->title, row.serverTitle) << "only the other machine renamed it";
        // Kept as the server has it even where the merge differs, since that difference is exactly
        // what the following push brings.
        EXPECT_EQ(stored->syncedContent, std::optional<QString>(row.server)) << "the server's text is the next base";
        // The pull has dealt with the push base, so it is dropped; kept on, it would be applied
        // again to a later pull.
        EXPECT_FALSE(stored->pushBaseContent);
        const auto out = std::find_if(again.cbegin(), again.cend(), [&](const Page &p) { return p.id == id; });
        // The page is in the second push exactly when its status is `updated`.
        EXPECT_EQ(out != again.cend(), row.status == SyncItemStatus::updated);
        if (out != again.cend()) {
            EXPECT_EQ(out->content, row.expected);
        }
        for (const PageVersion &v : writing.pages->versions.value(id))
            EXPECT_NE(v.content, row.server) << "nothing needed keeping apart";
    }
    // The open editor follows: the merged pages come as merges of the text it holds.
    sync_test::drain();
    const auto told = std::find_if(announced.cbegin(), announced.cend(),
                                   [](const PulledPage &p) { return p.id == QStringLiteral("pushedOver"); });
    ASSERT_NE(told, announced.cend());
    EXPECT_TRUE(told->merged);
    EXPECT_EQ(told->mergedContent, QStringLiteral("Opening\nA one\nA two\nB one"));
    // The local text named in the event is what an open editor still shows, here the text as it
    // was pushed.
    EXPECT_EQ(told->localContent, std::optional<QString>(pushedHere));
}

// Two pushes went out since the page was last pulled; the other machine had the first
// merged in when it pushed over the second (answered at server time 1000, the time this
// pull asks from). The lines of the first, in both texts, stay once beside the second's
// and the other machine's.
TEST_F(ScheduleSync, APushOverTheSecondOfTwoPushesKeepsTheFirstPushsLinesOnce)
{
    // The log is seeded with lastPulledAt 1000, which the page's push base time below has to match
    // for the push to be checked.
    reachInThisRun(SyncStatus::pulling);
    // Merged against the push base "Opening\nA one", this machine has added "A two" and the server
    // "B one", while "A one" is common to all three texts and so appears once.
    Page p = page(QStringLiteral("twice"), QStringLiteral("Draft"), QStringLiteral("Opening\nA one\nA two"));
    p.syncedTitle = QStringLiteral("Draft");
    // Nothing is unsent: the last exchanged text is the page's own. Without the push base the
    // server's text would simply replace it and "A two" would be lost.
    p.syncedContent = p.content;
    p.pushBaseTitle = QStringLiteral("Draft");
    p.pushBaseContent = QStringLiteral("Opening\nA one");
    p.pushBaseAt = 1000;
    writing.pages->put(p);

    answerPull(QJsonObject{
        {QStringLiteral("pages"),
         changeSet(QJsonArray{}, jsonList(QList<Page>{page(QStringLiteral("twice"), QStringLiteral("Draft"),
                                                           QStringLiteral("Opening\nA one\nB one"))}))}});

    const auto stored = writing.pages->stored(QStringLiteral("twice"));
    EXPECT_EQ(stored->content, QStringLiteral("Opening\nA one\nA two\nB one"));
    // The page was in step before the pull and is now marked for sending, because the server lacks
    // "A two".
    EXPECT_EQ(stored->syncStatus, SyncItemStatus::updated);
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    EXPECT_EQ(idsOf(sync->pushes[0].pages.updated), QStringList{QStringLiteral("twice")});
}

// Another machine's push went over this machine's push of a new title (answered at server
// time 1000, the time this pull asks from) with a title of its own. Titles that merge
// cleanly end as the merge, which goes out. Two that do not: a title this machine sent
// gives way to the server's (the later push), its own page is kept as a version and the
// author is told, and the page does not go out again, so that neither machine goes on
// sending its title over the other's; a title renamed here since gives way too (the
// page goes out with the server's title), so that no machine keeps a title the others
// do not have.
TEST_F(ScheduleSync, ATitlePushedOverThisMachinesOwnGivesWayToIt)
{
    // The title at each stage. `stored` equals `pushed` unless the page was renamed after the
    // push; `version` is absent where the titles merge and nothing has to be set apart.
    struct Row {
        const char *id;
        QString base;   // the title before this machine's push
        QString pushed; // the title it pushed
        QString stored; // the title it holds now
        QString server;
        QString expected;
        std::optional<QString> version; // the title of the version kept
        bool sent;
    };
    // In the last row the base "The road" gets "long" from this machine and "home" from the
    // server, at different places, so both fit. In the first two rows "The storm" and "Night
    // falls" have nothing in common to merge on.
    const QList<Row> rows{
        {"sentHere", QStringLiteral("Chapter"), QStringLiteral("The storm"), QStringLiteral("The storm"),
         QStringLiteral("Night falls"), QStringLiteral("Night falls"), QStringLiteral("The storm"), false},
        // Renamed since: the page still goes out (its text may hold an edit), with the
        // server's title.
        {"renamedSince", QStringLiteral("Chapter"), QStringLiteral("The storm"), QStringLiteral("The storm at sea"),
         QStringLiteral("Night falls"), QStringLiteral("Night falls"), QStringLiteral("The storm at sea"), true},
        {"merging", QStringLiteral("The road"), QStringLiteral("The long road"), QStringLiteral("The long road"),
         QStringLiteral("The road home"), QStringLiteral("The long road home"), std::nullopt, true},
    };
    // The same text on all sides, so whatever happens to the pages comes from their titles.
    const QString text = QStringLiteral("The same words.");
    reachInThisRun(SyncStatus::pulling);
    QList<Page> onServer;
    for (const Row &row : rows) {
        const QString id = QString::fromLatin1(row.id);
        // A page renamed after its push has something unsent, one that still has the pushed title
        // does not; the status has to agree with that.
        Page p = page(id, row.stored, text,
                      row.stored == row.pushed ? SyncItemStatus::synced : SyncItemStatus::updated);
        // What an acknowledged push leaves behind: the pushed title as the last exchanged one, and
        // the title from before it as the push base.
        p.syncedTitle = row.pushed;
        p.syncedContent = text;
        p.pushBaseTitle = row.base;
        p.pushBaseContent = text;
        // Equal to the lastPulledAt of the seeded log, which makes this the first pull since the
        // push.
        p.pushBaseAt = 1000;
        writing.pages->put(p);
        onServer.append(page(id, row.server, text));
    }
    // Listens before the answer is delivered, so the announcements of all three pages are
    // collected, and returns once the push has gone out.
    const QList<PulledPage> announced = pullPagesThenPush(onServer);

    ASSERT_EQ(sync->pushes.size(), 1);
    const QStringList sent = idsOf(sync->pushes[0].pages.updated);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QString::fromLatin1(row.id);
        const auto stored = writing.pages->stored(id);
        EXPECT_EQ(stored->title, row.expected);
        EXPECT_EQ(stored->content, text);
        EXPECT_EQ(sent.contains(id), row.sent);
        const QList<PageVersion> kept = writing.pages->versions.value(id);
        const auto told = std::find_if(announced.cbegin(), announced.cend(), [&](const PulledPage &p) { return p.id == id; });
        ASSERT_NE(told, announced.cend());
        EXPECT_TRUE(told->merged);
        // The announced title is the one that was stored, so an open page can show it without
        // reading the store.
        EXPECT_EQ(told->mergedTitle, row.expected);
        EXPECT_EQ(told->keptLocal, row.version.has_value()) << "the open page says a version was kept";
        if (row.version) {
            ASSERT_FALSE(kept.isEmpty());
            // The version holds this machine's title, as that is the one that was replaced.
            EXPECT_EQ(kept.last().title, *row.version);
            EXPECT_EQ(kept.last().content, text);
        } else {
            for (const PageVersion &v : kept)
                EXPECT_NE(v.title, row.server) << "nothing needed keeping apart";
        }
    }
}

// A text pushed over this machine's own push that does not merge with it (a NUL character
// stops a merge) gives way as a title does: the text this machine sent as it is takes the
// later push, and this machine's becomes a version; a text edited since stays, goes out,
// and the server's becomes the version. Were both to send their own again, each would
// find its own pushed over in turn, every cycle.
TEST_F(ScheduleSync, ATextPushedOverThisMachinesOwnThatDoesNotMergeGivesWayUnlessEditedSince)
{
    // The push base; this machine then pushed "Opening\nmine", and the server has
    // "Opening\ntheirs" with a NUL at its end.
    const QString base = QStringLiteral("Opening");
    const QString pushedHere = QStringLiteral("Opening\nmine");
    const QString server = QStringLiteral("Opening\ntheirs") + QChar(0);
    // `expected` is the text the page ends with and `version` the one set aside, so between them
    // the two texts are both still there.
    struct Row {
        const char *id;
        QString stored;
        QString expected;
        QString version;
        bool sent;
    };
    // The two rows mirror each other: the page that is still as pushed takes the server's text and
    // keeps its own as the version, the edited one keeps its text and stores the server's.
    const QList<Row> rows{
        {"sentHere", pushedHere, server, pushedHere, false},
        {"editedSince", pushedHere + QStringLiteral("\nmore"), pushedHere + QStringLiteral("\nmore"), server, true},
    };
    reachInThisRun(SyncStatus::pulling);
    QList<Page> onServer;
    for (const Row &row : rows) {
        const QString id = QString::fromLatin1(row.id);
        // The status follows from the text: equal to what was pushed means in step, anything else
        // means an unsent edit.
        Page p = page(id, QStringLiteral("Draft"), row.stored,
                      row.stored == pushedHere ? SyncItemStatus::synced : SyncItemStatus::updated);
        p.syncedTitle = QStringLiteral("Draft");
        p.syncedContent = pushedHere;
        p.pushBaseTitle = QStringLiteral("Draft");
        p.pushBaseContent = base;
        p.pushBaseAt = 1000;
        writing.pages->put(p);
        onServer.append(page(id, QStringLiteral("Draft"), server));
    }
    const QList<PulledPage> announced = pullPagesThenPush(onServer);

    ASSERT_EQ(sync->pushes.size(), 1);
    const QStringList sent = idsOf(sync->pushes[0].pages.updated);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QString::fromLatin1(row.id);
        EXPECT_EQ(writing.pages->stored(id)->content, row.expected);
        // Just the edited page goes out. The other has given way, which ends the exchange between
        // the two machines.
        EXPECT_EQ(sent.contains(id), row.sent);
        const QList<PageVersion> kept = writing.pages->versions.value(id);
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.last().content, row.version);
        const auto told = std::find_if(announced.cbegin(), announced.cend(), [&](const PulledPage &p) { return p.id == id; });
        ASSERT_NE(told, announced.cend());
        // True in both rows: `keptLocal` tells that a version was set aside, whichever side it
        // came from.
        EXPECT_TRUE(told->keptLocal);
    }
}

// The answer to this machine's push of a new title brings another machine's title of the
// page, pushed before it: the server holds this machine's push, so its title stays and
// goes out again, and the other is kept as a version.
TEST_F(ScheduleSync, ATitlePushedBeforeThisMachinesOwnStaysBehindIt)
{
    // Unlike in the two tests before, the other title arrives with the answer to this machine's
    // push and not with a pull, and that turns the outcome round.
    const QString text = QStringLiteral("The same words.");
    seedLog(SyncStatus::readyToPull);
    Page p = page(QStringLiteral("renamed"), QStringLiteral("The storm"), text, SyncItemStatus::updated);
    // Last exchanged as "Chapter", so the new title is an unsent change that the first push takes
    // along.
    p.syncedTitle = QStringLiteral("Chapter");
    p.syncedContent = text;
    writing.pages->put(p);
    start();
    answerPull();
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    // The page as the other machine pushed it, with its own title and the same text.
    const QList<Page> before{page(QStringLiteral("renamed"), QStringLiteral("Night falls"), text)};
    QList<PulledPage> announced;
    const auto listening = useCase->pulledPages().listen([&](const PulledPage &p) { announced.append(p); });

    // The answer has two sets of changes: first the echo of what this machine pushed, then what
    // was changed elsewhere. The same page is in both, so the acknowledgement and the merge meet
    // on one row.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"),
                      QJsonObject{{QStringLiteral("pages"),
                                   changeSet(QJsonArray{}, jsonList(sync->pushes[0].pages.updated))}},
                      QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(before))}}));
    sync_test::drain();

    const auto stored = writing.pages->stored(QStringLiteral("renamed"));
    EXPECT_EQ(stored->title, QStringLiteral("The storm"));
    // The page is marked for sending although its push was acknowledged a moment ago, because the
    // title it keeps differs from the one the answer brought.
    EXPECT_EQ(stored->syncStatus, SyncItemStatus::updated);
    const QList<PageVersion> kept = writing.pages->versions.value(QStringLiteral("renamed"));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last().title, QStringLiteral("Night falls"));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced[0].keptLocal);
    // The version kept is the other machine's page, so the event must not say that it is the
    // author's own.
    EXPECT_FALSE(announced[0].keptOwnText);
}

// A pull later than the first after this machine's push (the push was answered at 500,
// this pull asks from 1000) brings texts of machines that had pulled the push: words of
// it another machine changed or took out stay so, and nothing goes out again.
TEST_F(ScheduleSync, ATextPulledAfterTheFirstPullSinceThePushIsTakenAsItIs)
{
    // The log asks from 1000 while the pages' push base time is 500: an earlier pull has already
    // covered the push, so the base no longer says anything about what the server's text lacks.
    reachInThisRun(SyncStatus::pulling);
    const QString pushedHere = QStringLiteral("It was a warm day. The sun was bright.");
    // One text changes a word of the pushed sentence and the other drops the sentence. The second
    // equals the push base, so a merge against that base would wrongly put the sentence back.
    const QStringList there{QStringLiteral("It was a warm day. The sun was pale."), QStringLiteral("It was a warm day.")};
    QList<Page> pulled;
    for (qsizetype i = 0; i < there.size(); ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        // Stored as an acknowledged page: its text is the last exchanged one and nothing is
        // unsent.
        Page p = page(id, QStringLiteral("Draft"), pushedHere);
        p.syncedTitle = QStringLiteral("Draft");
        p.syncedContent = pushedHere;
        p.pushBaseTitle = QStringLiteral("Draft");
        p.pushBaseContent = QStringLiteral("It was a warm day.");
        p.pushBaseAt = 500;
        writing.pages->put(p);
        pulled.append(page(id, QStringLiteral("Draft"), there[i]));
    }

    answerPull(QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(pulled))}});

    for (qsizetype i = 0; i < there.size(); ++i) {
        const auto stored = writing.pages->stored(QStringLiteral("p%1").arg(i));
        // Taken word for word, and marked as synced below, so that the other machine's change is
        // not undone by a push from here.
        EXPECT_EQ(stored->content, there[i]);
        EXPECT_EQ(stored->syncStatus, SyncItemStatus::synced);
        // The outdated base is cleared as well, although it played no part in the result.
        EXPECT_FALSE(stored->pushBaseContent);
    }
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    EXPECT_TRUE(sync->pushes[0].pages.updated.isEmpty());
}

// A push's answer brings a page that another machine changed after pulling this
// machine's older push of it (the pull before this push came after that push's answer):
// what it took out stays out, and the page is not sent again.
TEST_F(ScheduleSync, APageAPushAnswerBringsIsNotCheckedAgainstAnOlderPushOfIt)
{
    // The page `old` is not part of the push made here; it reaches this machine in the answer,
    // among the changes made elsewhere.
    seedLog(SyncStatus::readyToPull);
    const QString pushedLongAgo = QStringLiteral("It was a warm day. The sun was bright.");
    Page old = page(QStringLiteral("old"), QStringLiteral("Draft"), pushedLongAgo);
    old.syncedTitle = QStringLiteral("Draft");
    old.syncedContent = pushedLongAgo;
    old.pushBaseTitle = QStringLiteral("Draft");
    old.pushBaseContent = QStringLiteral("It was a warm day.");
    // The pull of this cycle asks from 1000, later than 500, so the push this base belongs to has
    // already been covered by a pull.
    old.pushBaseAt = 500;
    writing.pages->put(old);
    // An unrelated edit that gives the push something to carry and the answer something to
    // acknowledge.
    Page typed = page(QStringLiteral("typed"), QStringLiteral("Notes"), QStringLiteral("one\ntwo"), SyncItemStatus::updated);
    typed.syncedTitle = QStringLiteral("Notes");
    typed.syncedContent = QStringLiteral("one");
    writing.pages->put(typed);

    start();
    answerPull({}, 2000);
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    const auto sent = sync->pushes.last();
    // It took out the sentence that push added.
    const QList<Page> there{page(QStringLiteral("old"), QStringLiteral("Draft"), QStringLiteral("It was a warm day."))};
    // The echo covers `typed` alone, while `old` comes as a change made elsewhere, with the
    // sentence taken out that this machine had once pushed.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"),
                      QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(sent.pages.updated))}},
                      QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(there))}}));

    const auto stored = writing.pages->stored(QStringLiteral("old"));
    // Were the text merged against the old push base, which is this very text, the missing
    // sentence would count as an addition of this machine and return.
    EXPECT_EQ(stored->content, QStringLiteral("It was a warm day."));
    EXPECT_EQ(stored->syncStatus, SyncItemStatus::synced);
    afterPause();
    // A second whole cycle, to see that no page was left marked for sending after the answer.
    tick(); // rotation
    runUpToPush({}, 4000);
    // The first push, which rightly carried `typed`, is left out of the check.
    for (const auto &push : sync->pushes.mid(1))
        EXPECT_TRUE(push.pages.updated.isEmpty());
}

// Pages that each take a turn's worth of merging: each is written as it is merged and
// the event loop runs before the next, whose stored row is read again after the pause,
// so an edit saved meanwhile is merged in, not written over. The merges are those of a
// pull that takes every page at once.
TEST_F(ScheduleSync, APullOfLongPagesLetsTheEventLoopRunBetweenMergesAndReadsEachPageAgainAfter)
{
    // The merge of two long pages is cut in two by a pause of 0 ms, and the test looks at the
    // store before and after it.
    reachInThisRun(SyncStatus::pulling);
    const QString body = turnOfText();
    const QStringList ids{QStringLiteral("first"), QStringLiteral("second")};
    QList<Page> pulledPages;
    for (const QString &id : ids) {
        // This machine adds a line before the common body and the server one after it, so the
        // changes do not touch and both pages merge cleanly.
        Page mine = page(id, QStringLiteral("Long"), QStringLiteral("Mine.\n") + body, SyncItemStatus::updated);
        mine.syncedTitle = QStringLiteral("Long");
        mine.syncedContent = body;
        writing.pages->put(mine);
        pulledPages.append(page(id, QStringLiteral("Long"), body + QStringLiteral("Theirs.\n")));
    }
    QList<PulledPage> announced;
    const auto listening = useCase->pulledPages().listen([&](const PulledPage &p) { announced.append(p); });
    // The author types into the second page as soon as the event loop runs.
    const QString typed = QStringLiteral("Mine.\nTyped during the pull.\n") + body;
    // A timer of 0 ms fires when the event loop next runs, which is during the drain in
    // answerPull(). It writes into the stored row directly, so the edit does not show up as a
    // repository write in the count below.
    QTimer::singleShot(0, [&] { writing.pages->find(QStringLiteral("second"))->content = typed; });

    answerPull(QJsonObject{{QStringLiteral("pages"), changeSet(QJsonArray{}, jsonList(pulledPages))}});
    // On a slow machine (a sanitizer build under load) taking in the slice as it arrives
    // can use the turn's allowance by itself: the event loop then runs once before the
    // first merge too, and the pages are merged after it as below.
    const bool pausedOnArrival =
        writing.pages->stored(QStringLiteral("first"))->content == QStringLiteral("Mine.\n") + body;
    // In the usual case one page is merged and written before the loop runs; the second still has
    // the text typed meanwhile and not yet the server's line.
    if (!pausedOnArrival) {
        EXPECT_EQ(writing.pages->stored(QStringLiteral("first"))->content,
                  QStringLiteral("Mine.\n") + body + QStringLiteral("Theirs.\n"))
            << "the first page is written before the pause";
        EXPECT_EQ(writing.pages->stored(QStringLiteral("second"))->content, typed) << "and the second not read yet";
    }
    // The answer is in but not fully written, so the log must not move on: a push sent now would
    // miss the second page.
    EXPECT_EQ(currentStatus(), SyncStatus::pulling);
    // The list was emptied by reachInThisRun(), so this 0 ms pause is the first one asked for
    // since the pull was answered.
    EXPECT_EQ(delay.requested, std::vector<std::chrono::milliseconds>{0ms}) << "a pause of one pass of the loop";
    // Ticks meanwhile do not take the answer being written for a lost one.
    tick(ScheduleSyncUseCase::retryLimit);
    EXPECT_EQ(currentStatus(), SyncStatus::pulling);
    // No second pull either, since it would ask again for an answer that is just being written.
    EXPECT_TRUE(sync->pulls.isEmpty());
    // The delay is driven by hand, so even a pause of 0 ms has to be let go explicitly before the
    // second page is merged.
    delay.advance(0ms);
    sync_test::drain();
    EXPECT_EQ(currentStatus(), SyncStatus::readyToPush);
    // Usually the pauses are 0 ms and then the 300 ms before the push; if the engine already
    // paused on arrival, there is one more of 0 ms in front.
    std::vector<std::chrono::milliseconds> pauses(pausedOnArrival ? 2 : 1, 0ms);
    pauses.push_back(ScheduleSyncUseCase::stepPause);
    EXPECT_EQ(delay.requested, pauses);
    EXPECT_EQ(writing.pages->callCount(QStringLiteral("updateMany")), 2) << "a write per page";

    const QString theirs = QStringLiteral("Theirs.\n");
    // The second result is built on `typed`, not on the text stored when the pull arrived. A merge
    // of a copy read before the pause would lack the line typed meanwhile.
    const QString merged[] = {QStringLiteral("Mine.\n") + body + theirs, typed + theirs};
    ASSERT_EQ(announced.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto stored = writing.pages->stored(ids[i]);
        EXPECT_EQ(stored->content, merged[i]) << ids[i].toStdString();
        EXPECT_EQ(stored->syncStatus, SyncItemStatus::updated);
        // The server's own text becomes the base, so this machine's additions still count as
        // unsent.
        EXPECT_EQ(stored->syncedContent, std::optional<QString>(pulledPages[i].content));
        EXPECT_EQ(announced[i].id, ids[i]);
        EXPECT_TRUE(announced[i].merged);
        EXPECT_FALSE(announced[i].keptLocal);
        EXPECT_EQ(announced[i].mergedContent, merged[i]);
        for (const PageVersion &v : writing.pages->versions.value(ids[i]))
            EXPECT_NE(v.content, pulledPages[i].content) << "nothing needed keeping apart";
    }
    // The event names the text that was really merged, including the edit made during the pause.
    EXPECT_EQ(announced[1].localContent, std::optional<QString>(typed));
}

// The kinds of item are optional in the server's changes: one that is missing or null merges
// nothing, and the cycle goes on in the same way as with an answer full of changes.
TEST_F(ScheduleSync, KindsMissingFromThePulledChangesMergeNothingAndThePushStillFollows)
{
    const QJsonObject newStory =
        changeSet(jsonList(QList<Story>{story(QStringLiteral("s9"), QStringLiteral("From afar"))}));
    const QJsonObject newPage =
        changeSet(jsonList(QList<Page>{page(QStringLiteral("p9"), QStringLiteral("From afar"))}));
    // The two flags say which of the items s9 and p9 must be in the store after the answer.
    struct Row {
        const char *name;
        QJsonObject changes;
        bool storyArrives;
        bool pageArrives;
    };
    // A null kind is treated like a missing one. A kind that is present but has the wrong shape is
    // an error, as the test of wrong shapes below shows.
    const Row rows[] = {
        {"no notebooks",
         QJsonObject{{QStringLiteral("stories"), newStory}, {QStringLiteral("pages"), newPage}}, true, true},
        {"only pages", QJsonObject{{QStringLiteral("pages"), newPage}}, false, true},
        {"a null kind", QJsonObject{{QStringLiteral("notebooks"), QJsonValue()}, {QStringLiteral("stories"), newStory}},
         true, false},
        {"empty changes", QJsonObject{}, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture: an s9 or p9 left from the first row would look as if the
        // later ones had stored it, and an old log would stand beside the new one.
        sync->logs.clear();
        sync->pushes.clear();
        writing.notebooks->items.clear();
        writing.stories->items.clear();
        writing.pages->items.clear();
        received.clear();
        reachInThisRun(SyncStatus::pulling);
        answerPull(row.changes);

        EXPECT_TRUE(writing.notebooks->items.isEmpty());
        // The lookup is turned into a plain yes or no, to be compared with the flag.
        EXPECT_EQ(bool(writing.stories->stored(QStringLiteral("s9"))), row.storyArrives);
        EXPECT_EQ(bool(writing.pages->stored(QStringLiteral("p9"))), row.pageArrives);
        EXPECT_EQ(current().status, SyncStatus::readyToPush);
        EXPECT_EQ(emitted(), QList<SyncStatus>{SyncStatus::readyToPush});
        afterPause();
        EXPECT_EQ(sync->pushes.size(), 1) << "the push follows all the same";
    }
}

TEST_F(ScheduleSync, APulledTimestampMayComeAsDecimalText)
{
    // The text form must give the same 64-bit number as a JSON number would; the value is too
    // large for 32 bits.
    reachInThisRun(SyncStatus::pulling);
    // Built by hand, because the helper behind answerPull() takes the timestamp as a number.
    sync->deliverPulled(QJsonObject{{QStringLiteral("timestamp"), QStringLiteral("1700000000123")},
                                    {QStringLiteral("changes"), QJsonObject{}}});
    EXPECT_EQ(current().status, SyncStatus::readyToPush);
    EXPECT_EQ(current().timestamp, std::optional<qint64>(1700000000123));
}

// Each message is a good one with a single thing broken, so that a row fails for the reason its
// name gives. The whole answer is refused in every case, and no part of it may move the log on.
TEST_F(ScheduleSync, APulledMessageOfTheWrongShapeFailsTheMerge)
{
    const QJsonObject good = pulled(2000);
    // Returns a copy of the good message with one key replaced; the original stays intact for the
    // next row.
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject m = good;
        m.insert(QLatin1String(key), value);
        return m;
    };
    const auto withPages = [&](const QJsonValue &pages) {
        return with("changes", QJsonObject{{QStringLiteral("pages"), pages}});
    };
    // A complete set of changes from which one list is taken away: a kind that is present must
    // have its lists, even if they are empty.
    QJsonObject noDeleted = changeSet();
    noDeleted.remove(QStringLiteral("deleted"));
    QJsonObject noUpdated = changeSet();
    noUpdated.remove(QStringLiteral("updated"));

    // The numeric rows ask for strictness: 12.5 is not rounded to 12, and "12a" is not read as far
    // as its digits go.
    const std::pair<const char *, QJsonValue> rows[] = {
        {"not a map", QJsonArray{1, 2}},
        {"no timestamp", [&] { QJsonObject m = good; m.remove(QStringLiteral("timestamp")); return m; }()},
        {"timestamp true", with("timestamp", true)},
        {"timestamp with a fraction", with("timestamp", 12.5)},
        {"timestamp text not a number", with("timestamp", QStringLiteral("12a"))},
        {"no changes", [&] { QJsonObject m = good; m.remove(QStringLiteral("changes")); return m; }()},
        {"changes a list", with("changes", QJsonArray())},
        {"a kind that is a list", withPages(QJsonArray())},
        {"a kind without updated", withPages(noUpdated)},
        {"a kind without deleted", withPages(noDeleted)},
        {"created not a list", withPages(QJsonObject{{QStringLiteral("created"), QStringLiteral("x")},
                                                     {QStringLiteral("updated"), QJsonArray()},
                                                     {QStringLiteral("deleted"), QJsonArray()}})},
        {"an element that is not an object", withPages(changeSet(QJsonArray{42}))},
    };
    // The log and the events are reset for each row, since the previous one left a log in the
    // error status.
    for (const auto &[name, message] : rows) {
        SCOPED_TRACE(name);
        sync->logs.clear();
        received.clear();
        reachInThisRun(SyncStatus::pulling);
        sync->deliverPulled(message);
        EXPECT_EQ(current().status, SyncStatus::error);
        EXPECT_EQ(current().message, std::optional<QString>(QStringLiteral("onPulled error")));
        // The messages that do have a timestamp carry 2000 or a broken value; none of it is
        // stored, so the log still has the 0 it was seeded with.
        EXPECT_EQ(current().timestamp, std::optional<qint64>(0));
        ASSERT_EQ(emitted(), QList<SyncStatus>{SyncStatus::error});
        ASSERT_TRUE(received.last().failure);
        EXPECT_TRUE(received.last().failure->error);
        // The pause before a push is asked for after a successful merge, so a failed one leaves no
        // pause waiting.
        EXPECT_EQ(delay.pendingCount(), 0) << "no push follows";
    }
}

// --- pushed ------------------------------------------------------------------------

TEST_F(ScheduleSync, AnUnappliedPushFinishesTheLogAsItWasAndTheSameItemsGoOutAgain)
{
    // A push the server did not apply still ends the cycle, but its answer must count for nothing:
    // neither its time nor its version nor its echo of the items.
    seedLog(SyncStatus::readyToPull, 1000, 0, QStringLiteral("1.0.0"));
    writing.pages->put(page(QStringLiteral("p1"), QStringLiteral("Draft"), QStringLiteral("text"),
                            SyncItemStatus::created));
    start();
    answerPull({}, 2000);
    afterPause();
    // The values 9999 and 9.9.9 differ from all others in the test, so they would be noticed
    // wherever they were taken over.
    answerPush(pushed(false, 9999, QStringLiteral("9.9.9"),
                      QJsonObject{{QStringLiteral("pages"), changeSet(jsonList(sync->pushes[0].pages.created))}}));

    const SyncLog log = current();
    EXPECT_EQ(log.status, SyncStatus::finished);
    // 2000 is the time of the pull, which was answered properly, and it remains the latest point
    // this machine is known to be in step with.
    EXPECT_EQ(log.timestamp, std::optional<qint64>(2000));
    EXPECT_EQ(log.currentSchemaVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(log.lastSyncedSchemaVersion, QStringLiteral("1.0.0"));
    // The page keeps its status although the answer echoes it, which is what makes it go out
    // again.
    EXPECT_EQ(writing.pages->stored(QStringLiteral("p1"))->syncStatus, SyncItemStatus::created);

    afterPause();
    tick(); // rotation
    // The next cycle begins from the pull's time, so that changes the server made after 2000 are
    // not skipped.
    EXPECT_EQ(current().lastPulledAt, 2000);
    runUpToPush({}, 2500);
    ASSERT_EQ(sync->pushes.size(), 2);
    // Sent as created once more, because the server has not taken it in.
    EXPECT_EQ(idsOf(sync->pushes[1].pages.created), QStringList{QStringLiteral("p1")});
}

TEST_F(ScheduleSync, AnAppliedPushMergesTheChangesMadeElsewhere)
{
    // s1 is in the store and in step, s2 is unknown here; both arrive with the answer to a push
    // that had nothing of its own to send.
    seedLog(SyncStatus::readyToPull);
    writing.stories->put(story(QStringLiteral("s1"), QStringLiteral("Old title")));
    start();
    answerPull();
    afterPause();
    // The echo of the pushed items is absent this time, and the changes made elsewhere are given
    // as the last argument. They are merged under the same rules as a pull.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"), std::nullopt,
                      QJsonObject{{QStringLiteral("stories"),
                                   changeSet(jsonList(QList<Story>{story(QStringLiteral("s2"), QStringLiteral("Born"))}),
                                             jsonList(QList<Story>{story(QStringLiteral("s1"), QStringLiteral("Renamed"))}))}}));
    EXPECT_EQ(current().status, SyncStatus::finished);
    EXPECT_EQ(writing.stories->stored(QStringLiteral("s1"))->title, QStringLiteral("Renamed"));
    // The renamed story is stored as synced, otherwise the next push would return the server's own
    // change to it.
    EXPECT_EQ(writing.stories->stored(QStringLiteral("s1"))->syncStatus, SyncItemStatus::synced);
    ASSERT_TRUE(writing.stories->stored(QStringLiteral("s2")));
    EXPECT_EQ(writing.stories->stored(QStringLiteral("s2"))->syncStatus, SyncItemStatus::synced);
}

// Covers the acknowledgement as a whole: whether the push was applied has to be a real boolean,
// and an applied push must also bring a time and a version, as the next log is opened from them.
TEST_F(ScheduleSync, APushedMessageOfTheWrongShapeFailsTheAcknowledgement)
{
    QJsonObject noDeleted = changeSet();
    noDeleted.remove(QStringLiteral("deleted"));
    // The text "true" is not accepted in place of the boolean. The two rows that start with
    // "applied" leave out or distort what an applied push has to state.
    const std::pair<const char *, QJsonValue> rows[] = {
        {"not a map", QStringLiteral("ok")},
        {"no changesApplied", QJsonObject{{QStringLiteral("timestamp"), 3000}}},
        {"changesApplied as text", QJsonObject{{QStringLiteral("changesApplied"), QStringLiteral("true")}}},
        {"applied without timestamp",
         QJsonObject{{QStringLiteral("changesApplied"), true}, {QStringLiteral("schemaVersion"), QStringLiteral("1")}}},
        {"applied with a schema version that is no text",
         QJsonObject{{QStringLiteral("changesApplied"), true}, {QStringLiteral("timestamp"), 3000},
                     {QStringLiteral("schemaVersion"), 1}}},
        {"changes that are no map",
         [] {
             QJsonObject m = pushed(true, 3000);
             m.insert(QStringLiteral("changes"), 5);
             return m;
         }()},
        {"a kind without deleted", pushed(true, 3000, QStringLiteral("1.0.0"),
                                          QJsonObject{{QStringLiteral("notebooks"), noDeleted}})},
    };
    for (const auto &[name, message] : rows) {
        SCOPED_TRACE(name);
        sync->logs.clear();
        received.clear();
        // Brings up a fresh cycle as far as the sent push, since an answer to it is what is being
        // tested.
        reachInThisRun(SyncStatus::pushing);
        sync->deliverPushed(message);
        // The log ends in the error status and not in finished, so the following tick resets it
        // and the cycle is made again.
        EXPECT_EQ(current().status, SyncStatus::error);
        EXPECT_EQ(current().message, std::optional<QString>(QStringLiteral("onPushed error")));
        ASSERT_EQ(emitted(), QList<SyncStatus>{SyncStatus::error});
        EXPECT_TRUE(received.last().failure);
    }
}

// --- what the acknowledgement may change --------------------------------------------

TEST_F(ScheduleSync, AnEditSavedWhileThePushIsInFlightIsKeptAndSentNextTime)
{
    // The three pages go out at "v1" and two of them are edited before the answer comes. The
    // acknowledgement is for "v1" and may not be read as one for the newer text.
    seedLog(SyncStatus::readyToPull);
    writing.pages->put(page(QStringLiteral("still"), QStringLiteral("Still"), QStringLiteral("v1"),
                            SyncItemStatus::updated));
    writing.pages->put(page(QStringLiteral("typed"), QStringLiteral("Typed"), QStringLiteral("v1"),
                            SyncItemStatus::updated));
    writing.pages->put(page(QStringLiteral("young"), QStringLiteral("Young"), QStringLiteral("v1"),
                            SyncItemStatus::created));
    writing.notebooks->put(notebook(QStringLiteral("n1"), QStringLiteral("Book"), SyncItemStatus::created));
    start();
    answerPull();
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    // A copy of the push as it was sent, from which the answer is built after the store has
    // changed.
    const auto sent = sync->pushes[0];

    // The user keeps typing while the server works on the push.
    clock->advanceMs(1200);
    // The edit is saved through the repository, with the clock moved on, so the stored pages
    // differ from the pushed ones in text and in update time.
    for (const char *id : {"typed", "young"}) {
        const auto stored = *writing.pages->stored(QString::fromLatin1(id));
        awaitTask(writing.pages->update(stored.copyWith([](Page &p) {
            p.content = QStringLiteral("v2");
            p.syncStatus = SyncItemStatus::updated;
        })));
    }
    // The edit asked for `updated`, but the page is still `created`, which gives the
    // acknowledgement a new page with a newer text to deal with.
    ASSERT_EQ(writing.pages->stored(QStringLiteral("young"))->syncStatus, SyncItemStatus::created)
        << "the page repository keeps a never-synchronised page created";

    // The server echoes the old text "v1" for all three pages, together with the new notebook.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"),
                      QJsonObject{{QStringLiteral("notebooks"), changeSet(jsonList(sent.notebooks.created))},
                                  {QStringLiteral("pages"),
                                   changeSet(jsonList(sent.pages.created), jsonList(sent.pages.updated))}}));

    const auto still = writing.pages->stored(QStringLiteral("still"));
    EXPECT_EQ(still->syncStatus, SyncItemStatus::synced) << "unchanged since the push: in step";
    const auto typed = writing.pages->stored(QStringLiteral("typed"));
    EXPECT_EQ(typed->content, QStringLiteral("v2")) << "the acknowledged copy must not replace the edit";
    EXPECT_EQ(typed->syncStatus, SyncItemStatus::updated);
    const auto young = writing.pages->stored(QStringLiteral("young"));
    EXPECT_EQ(young->content, QStringLiteral("v2"));
    EXPECT_EQ(young->syncStatus, SyncItemStatus::updated) << "the server knows it now: it goes out as an update";
    // What the server holds now is the base of the next merge, edited since or not.
    for (const auto &acknowledged : {still, typed, young})
        EXPECT_EQ(acknowledged->syncedContent, std::optional<QString>(QStringLiteral("v1")));
    EXPECT_EQ(typed->syncedTitle, std::optional<QString>(QStringLiteral("Typed")));
    EXPECT_EQ(writing.notebooks->stored(QStringLiteral("n1"))->syncStatus, SyncItemStatus::synced);

    afterPause();
    tick(); // rotation
    runUpToPush();
    ASSERT_EQ(sync->pushes.size(), 2);
    const auto &next = sync->pushes[1];
    // A second `created` for the page the server already has would be wrong; it is listed among
    // the updated ones instead.
    EXPECT_TRUE(next.pages.created.isEmpty());
    EXPECT_EQ(idsOf(next.pages.updated), (QStringList{QStringLiteral("typed"), QStringLiteral("young")}));
    for (const auto &p : next.pages.updated)
        EXPECT_EQ(p.content, QStringLiteral("v2"));
    // The notebook was not edited, so its acknowledgement is final and it is not sent again.
    EXPECT_TRUE(next.notebooks.created.isEmpty());
}

// Hundreds of acknowledged pages are read and stored a slice at a time; each slice is
// checked against the store just before it is written, so an edit to a page of a later
// slice is kept, also when it lands within the same clock tick as the push.
TEST_F(ScheduleSync, ALargeAcknowledgementIsAppliedInSlicesAndStillKeepsAnEdit)
{
    seedLog(SyncStatus::readyToPull);
    // Two full slices and a rest of 100 pages, so the acknowledgement needs three of them.
    const int count = 2 * int(sync_messages::sliceSize) + 100;
    for (int i = 0; i < count; ++i)
        writing.pages->put(page(QStringLiteral("p%1").arg(i), QStringLiteral("Page"), QStringLiteral("v1"),
                                SyncItemStatus::created));
    start();
    answerPull();
    afterPause();
    ASSERT_EQ(sync->pushes.size(), 1);
    const auto sent = sync->pushes[0];
    ASSERT_EQ(sent.pages.created.size(), count);

    // A write within the same clock tick as the push leaves the update time as it was:
    // only the content tells the stored page apart from the pushed one.
    const QString edited = QStringLiteral("p%1").arg(sync_messages::sliceSize + 10);
    // Writes into the stored row itself, past the repository's own update, and so leaves the
    // update time alone.
    writing.pages->find(edited)->content = QStringLiteral("v2");

    // The number of writes so far is taken off below, so that only those of the acknowledgement
    // are counted.
    const qsizetype writesBefore = writing.pages->callCount(QStringLiteral("updateMany"));
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"),
                      QJsonObject{{QStringLiteral("pages"), changeSet(jsonList(sent.pages.created))}}));
    EXPECT_EQ(current().status, SyncStatus::finished);
    EXPECT_EQ(writing.pages->callCount(QStringLiteral("updateMany")) - writesBefore, 3) << "one write per slice";
    int synced = 0;
    for (const Page &stored : writing.pages->items) {
        if (stored.id == edited) {
            EXPECT_EQ(stored.content, QStringLiteral("v2"));
            // The edited page was sent as created and the server now knows it, so it moves to
            // `updated` and not to `synced`.
            EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
        } else {
            synced += stored.syncStatus == SyncItemStatus::synced ? 1 : 0;
        }
    }
    // Every page except the edited one is in step, which also shows that the last, shorter slice
    // was not forgotten.
    EXPECT_EQ(synced, count - 1);
}

TEST_F(ScheduleSync, AnAcknowledgedDeletionIsSentOnceAndARestoreElsewhereStillApplies)
{
    // A page in the recycle bin has two marks: status -1 says where it is, the sync status
    // `deleted` that the server has still to be told. The acknowledgement may clear the second and
    // must leave the first.
    seedLog(SyncStatus::readyToPull);
    writing.pages->put(page(QStringLiteral("binned"), QStringLiteral("Binned"), QStringLiteral("x"),
                            SyncItemStatus::deleted)
                           .copyWith([](Page &p) { p.status = -1; }));
    writing.pages->put(page(QStringLiteral("regret"), QStringLiteral("Regret"), QStringLiteral("y"),
                            SyncItemStatus::deleted)
                           .copyWith([](Page &p) { p.status = -1; }));
    start();
    answerPull();
    afterPause();
    EXPECT_EQ(sync->pushes[0].pages.deleted, (QList<QString>{QStringLiteral("binned"), QStringLiteral("regret")}));

    // Restored from the recycle bin while the push is in flight.
    awaitTask(writing.pages->restore(QStringLiteral("regret")));
    // The answer confirms both deletions, although one of the pages has been restored here since
    // the push went out.
    answerPush(pushed(true, 3000, QStringLiteral("1.0.0"),
                      QJsonObject{{QStringLiteral("pages"),
                                   changeSet({}, {}, ids({QStringLiteral("binned"), QStringLiteral("regret")}))}}));

    const auto binned = writing.pages->stored(QStringLiteral("binned"));
    EXPECT_EQ(binned->status, -1) << "still in the recycle bin";
    EXPECT_EQ(binned->syncStatus, SyncItemStatus::synced);
    const auto regret = writing.pages->stored(QStringLiteral("regret"));
    EXPECT_EQ(regret->status, 0);
    // The confirmed deletion may not overrule the newer restore. The server now has the page as
    // deleted, so the restore must be sent to it.
    EXPECT_EQ(regret->syncStatus, SyncItemStatus::updated) << "the restore goes out next";

    // Finishes the first cycle and rotates, so that the next pull belongs to a new one.
    afterPause();
    tick();
    // Meanwhile another device restored the binned page.
    runUpToPush(QJsonObject{{QStringLiteral("pages"),
                             changeSet({}, jsonList(QList<Page>{page(QStringLiteral("binned"), QStringLiteral("Binned"),
                                                                     QStringLiteral("x"))}))}});
    ASSERT_EQ(sync->pushes.size(), 2);
    EXPECT_TRUE(sync->pushes[1].pages.deleted.isEmpty()) << "an acknowledged deletion is not sent again";
    // The page `binned` was restored by the pull and is in step; the one restored here is the one
    // the server still has to hear of.
    EXPECT_EQ(idsOf(sync->pushes[1].pages.updated), QStringList{QStringLiteral("regret")});
    const auto restored = writing.pages->stored(QStringLiteral("binned"));
    // The pulled page takes the row out of the recycle bin. Had the acknowledgement left it marked
    // as an unsent deletion, the restore made elsewhere would have met a local change.
    EXPECT_EQ(restored->status, 0);
    EXPECT_EQ(restored->syncStatus, SyncItemStatus::synced);
}

// --- the status stream ------------------------------------------------------------

class ScheduleSyncStream : public PlatformFixture {};

// Builds its own use case, because the shared fixture starts listening during its set-up, while
// here events have to pile up before there is a listener.
TEST_F(ScheduleSyncStream, EventsBeforeTheListenerArriveAfterReadyToPullInOrder)
{
    FakeWritingReposities writing;
    auto sync = std::make_shared<FakeSyncReposity>();
    auto profiles = std::make_shared<FakeProfileReposity>();
    ManualScheduler scheduler;
    ManualDelay delay;
    // Declared after the fakes it is given, so it is destroyed before them at the end of the test.
    ScheduleSyncUseCase useCase(sync, writing.notebooks, writing.stories, writing.pages, profiles, scheduler, delay);

    // Without a log this call fails and leaves firstSyncRequired behind as the first event.
    awaitTask(useCase.call(SyncParams{.userId = kUser, .schemaVersion = QStringLiteral("1.0.0")})); // no log
    sync->seed(SyncLog{.status = SyncStatus::readyToPull, .user = User{.id = kUser}, .lastPulledAt = 10});
    // With the log now stored, the second call connects and its first tick pulls, which adds the
    // pulling event.
    awaitTask(useCase.call(SyncParams{.userId = kUser, .schemaVersion = QStringLiteral("1.0.0")}));
    drain();

    QList<SyncEvent> received;
    auto subscription = useCase.status().listen([&](const SyncEvent &e) { received.append(e); });
    // listen() returns before anything is delivered, so a caller can finish its own set-up before
    // the first event reaches it.
    EXPECT_TRUE(received.isEmpty()) << "delivery is asynchronous";
    drain();
    // The leading readyToPull belongs to the subscription and was not caused by either call; the
    // two waiting events follow in the order they were raised.
    EXPECT_EQ(statusesOf(received),
              (QList<SyncStatus>{SyncStatus::readyToPull, SyncStatus::firstSyncRequired, SyncStatus::pulling}));
    // The stream takes one listener for its lifetime here; the second attempt throws while the
    // first subscription is still held.
    EXPECT_THROW(useCase.status().listen([](const SyncEvent &) {}), std::logic_error);
}

} // namespace
