/*
 * Checks how sync logs are created, updated, deleted and queried through the repository, against a
 * real store in a temporary folder. Calls go through `repo`, and what they wrote is read back
 * through `source`, so that a response and the stored record are checked separately. Times come
 * from the fixture's clock, which create() moves on by a second after a log is made; the expected
 * order of logs rests on that.
 */
#include "core/utils/helper.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/local/temp_store.h"
#include "data/reposities/sync_reposity_impl.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <algorithm>

namespace {

// Fills in a username besides the id, so that a test can tell a stored user reduced to its id from
// one kept whole.
User userWithId(const QString &id)
{
    User user;
    user.id = id;
    user.username = QStringLiteral("name of ") + id;
    return user;
}

// Leaves the id empty, so the repository has to give one. With the default status, a lastPulledAt
// of 0 makes the first-sync marker, while a value such as 50 makes an ordinary pulled log.
SyncLog logOf(const QString &userId, qint64 lastPulledAt, SyncStatus status = SyncStatus::finished)
{
    SyncLog log;
    log.user = userWithId(userId);
    log.lastPulledAt = lastPulledAt;
    log.status = status;
    return log;
}

class SyncLogOperationsTest : public PlatformFixture {
protected:
    // Advancing the clock after the call gives logs made in a row distinct created times, one
    // second apart. A failed create is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    SyncLog create(SyncLog log)
    {
        const auto response = awaitTask(repo.create(std::move(log)));
        EXPECT_TRUE(response.success);
        clock->advanceMs(1000);
        return *response.data;
    }

    // The order of these members matters: `source` is built from the store that `t` has opened,
    // and `repo` refers to `source`. They are destroyed in reverse, so the store's folder goes
    // last.
    TempStore t;
    ObjectStoreDataSource source{t.store};
    SyncReposityImpl repo{source, nullptr};
};

TEST_F(SyncLogOperationsTest, CreateGivesANewIdAndStampsBothTimes)
{
    const DateTime now = clock->now();
    SyncLog log = logOf(QStringLiteral("u1"), 0);
    // A created time set by the caller must be replaced by the clock's time, and the password must
    // not come back in the answer.
    log.created = DateTime::local(2000, 1, 1);
    log.user->password = QStringLiteral("secret");
    const auto response = awaitTask(repo.create(log));
    ASSERT_TRUE(response.success);
    const SyncLog created = *response.data;
    EXPECT_TRUE(ObjectId::isValid(created.id)) << created.id.toStdString();
    EXPECT_EQ(created.created, now);
    EXPECT_EQ(created.updated, now);
    EXPECT_EQ(created.user->password, QString());

    const SyncLog stored = *source.syncLogs().getById(created.id);
    EXPECT_EQ(stored.created, now);
    EXPECT_EQ(stored.user->id, QStringLiteral("u1"));
    EXPECT_EQ(stored.user->username, QString()) << "only the user's id is stored";

    // The repository worked on a copy, so `log` still has an empty id here. An id that is already
    // set is kept instead of being replaced, and the second record brings the count to 2.
    log.id = QStringLiteral("0123456789abcdef01234567");
    EXPECT_EQ(awaitTask(repo.create(log)).data->id, log.id);
    EXPECT_EQ(source.syncLogs().count(), 2);
}

// An update is limited to the fields that describe a sync cycle. Since create() has moved the
// clock on, the new `updated` time can be told from the one given at creation.
TEST_F(SyncLogOperationsTest, UpdateWritesTheCycleFieldsAndKeepsTheRest)
{
    SyncLog created = create(logOf(QStringLiteral("u1"), 100, SyncStatus::connected));

    SyncLog change = created;
    change.status = SyncStatus::pushing;
    // The spaces and the line break around the message are trimmed before it is stored.
    change.message = QStringLiteral("  pushed 3 pages \n");
    change.timestamp = 1714000000123;
    change.currentSchemaVersion = QStringLiteral("1.2.0");
    change.enableSchemaVersion = QStringLiteral("1.0.0");
    change.lastSyncedSchemaVersion = QStringLiteral("1.1.0");
    // These last three changes must be ignored: the stored log keeps lastPulledAt 100, user u1 and
    // its first created time.
    change.lastPulledAt = 999;
    change.user = userWithId(QStringLiteral("u2"));
    change.created = DateTime::local(2000, 1, 1);
    EXPECT_TRUE(awaitTask(repo.update(change)).success);

    const SyncLog stored = *source.syncLogs().getById(created.id);
    EXPECT_EQ(stored.status, SyncStatus::pushing);
    EXPECT_EQ(stored.message, QStringLiteral("pushed 3 pages"));
    EXPECT_EQ(stored.timestamp, 1714000000123);
    EXPECT_EQ(stored.currentSchemaVersion, QStringLiteral("1.2.0"));
    EXPECT_EQ(stored.enableSchemaVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(stored.lastSyncedSchemaVersion, QStringLiteral("1.1.0"));
    EXPECT_EQ(stored.updated, clock->now());
    EXPECT_EQ(stored.lastPulledAt, 100);
    EXPECT_EQ(stored.user->id, QStringLiteral("u1"));
    EXPECT_EQ(stored.created, created.created);

    // An empty optional clears the stored value; it does not mean "leave this field as it is".
    change.message.reset();
    change.timestamp.reset();
    EXPECT_TRUE(awaitTask(repo.update(change)).success);
    const SyncLog cleared = *source.syncLogs().getById(created.id);
    EXPECT_FALSE(cleared.message.has_value());
    EXPECT_FALSE(cleared.timestamp.has_value());
}

// An unknown id is a plain negative answer: `success` is false but `failure` stays empty. The
// update must not insert the log either.
TEST_F(SyncLogOperationsTest, UpdateOfALogThatIsNotStoredFailsAndWritesNothing)
{
    SyncLog log = logOf(QStringLiteral("u1"), 5);
    log.id = QStringLiteral("0123456789abcdef01234567");
    const auto response = awaitTask(repo.update(log));
    EXPECT_FALSE(response.success);
    EXPECT_FALSE(response.failure);
    EXPECT_EQ(source.syncLogs().count(), 0);
}

// deleteAll removes what it finds even when it answers false: `d` goes although "missing" is not
// there. An empty list counts as success, since no id in it was left unfound.
TEST_F(SyncLogOperationsTest, DeleteAnswersWhetherEveryLogWasFound)
{
    const QString a = create(logOf(QStringLiteral("u1"), 1)).id;
    const QString b = create(logOf(QStringLiteral("u1"), 2)).id;
    const QString c = create(logOf(QStringLiteral("u1"), 3)).id;
    const QString d = create(logOf(QStringLiteral("u1"), 4)).id;

    EXPECT_TRUE(awaitTask(repo.delete_(a)).success);
    EXPECT_FALSE(awaitTask(repo.delete_(a)).success);
    EXPECT_TRUE(awaitTask(repo.deleteAll({b, c})).success);
    EXPECT_FALSE(awaitTask(repo.deleteAll({d, QStringLiteral("missing")})).success);
    EXPECT_TRUE(awaitTask(repo.deleteAll({})).success);
    EXPECT_EQ(source.syncLogs().count(), 0) << "the found log of a partial deleteAll is gone";
}

// The current log is the user's newest by created time among those with lastPulledAt above 0. In
// the fifth case that is index 2 with lastPulledAt 20, not the earlier log with 50. The marker is
// a separate matter: it needs both lastPulledAt 0 and status finished.
TEST_F(SyncLogOperationsTest, CurrentLogAndFirstSyncMarkerOfAUser)
{
    struct Case {
        const char *name;
        QList<SyncLog> logs; // created in this order, one second apart
        int current;         // index of the current log, -1 for none
        bool firstSynced;
    };
    const QString u1 = QStringLiteral("u1");
    // Differs from u1 only in case, so a match that ignores case would pick up the wrong user's
    // logs.
    const QString other = QStringLiteral("U1");
    const Case cases[] = {
        {"no logs", {}, -1, false},
        {"only the first-sync marker", {logOf(u1, 0)}, -1, true},
        {"the marker of another user", {logOf(other, 0), logOf(other, 10)}, -1, false},
        {"lastPulledAt 0 in other statuses",
         {logOf(u1, 0, SyncStatus::firstSyncFinished), logOf(u1, 0, SyncStatus::error),
          logOf(u1, 0, SyncStatus::stopped)},
         -1,
         false},
        {"the later of two pulled logs", {logOf(u1, 0), logOf(u1, 50), logOf(u1, 20), logOf(other, 90)}, 2, true},
        {"a pulled finished log is no marker", {logOf(u1, 7)}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the logs of the case before are removed first.
        const QList<QString> old = source.syncLogs().findIds();
        awaitTask(repo.deleteAll(old));
        QList<SyncLog> created;
        for (const SyncLog &log : c.logs)
            created.append(create(log));

        const auto last = awaitTask(repo.getLastByUser(u1));
        EXPECT_TRUE(last.success);
        if (c.current < 0) {
            EXPECT_FALSE(last.data.has_value());
        } else {
            ASSERT_TRUE(last.data.has_value());
            EXPECT_EQ(last.data->id, created[c.current].id);
            EXPECT_EQ(last.data->lastPulledAt, created[c.current].lastPulledAt);
        }
        const auto first = awaitTask(repo.checkHasFirstSynced(u1));
        // The answer is `success` itself; no data comes with it in either case.
        EXPECT_EQ(first.success, c.firstSynced);
        EXPECT_FALSE(first.data.has_value());

        const auto list = awaitTask(repo.getListByUser(u1));
        EXPECT_TRUE(list.success);
        // The list holds the user's logs whatever their status or lastPulledAt, markers included,
        // so the expected size counts by user id alone.
        const auto expected = std::count_if(c.logs.begin(), c.logs.end(),
                                            [&](const SyncLog &log) { return log.user->id == u1; });
        EXPECT_EQ(list.data->size(), expected);
        for (const SyncLog &log : *list.data)
            EXPECT_EQ(log.user->id, u1);
    }
}

TEST_F(SyncLogOperationsTest, LogsOfTheSameCreatedTimeAnswerTheOneWithTheGreaterStoreKey)
{
    // Two logs made within one clock tick; the store key (the id's hash) decides.
    const QString a = QStringLiteral("65f1a2b3c4d5e6f708192a3b");
    const QString b = QStringLiteral("65f1a2b3c4d5e6f708192a3c");
    // Which id has the greater hash cannot be seen from the ids, so it is worked out here. Trying
    // both insertion orders shows that the answer does not depend on which log was written first.
    const QString expected = Helper::fastHash(a) > Helper::fastHash(b) ? a : b;
    for (const QList<QString> &order : {QList<QString>{a, b}, QList<QString>{b, a}}) {
        SCOPED_TRACE(order.first().toStdString());
        awaitTask(repo.deleteAll(source.syncLogs().findIds()));
        for (const QString &id : order) {
            // Uses repo.create directly, because the fixture's create() would advance the clock
            // and break the tie.
            SyncLog log = logOf(QStringLiteral("u1"), 10);
            log.id = id;
            ASSERT_TRUE(awaitTask(repo.create(log)).success);
        }
        ASSERT_EQ(source.syncLogs().getById(a)->created, source.syncLogs().getById(b)->created);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(awaitTask(repo.getLastByUser(QStringLiteral("u1"))).data->id.toStdString(),
                      expected.toStdString());
    }
}

} // namespace
