/*
 * Exercises ObjectStore on real SQLite files in temporary folders. The ObjectStoreOpen tests shape
 * a file, often by closing the store and changing the file with rawExecute or by overwriting
 * bytes, then open it and check whether it is refused or brought up to date. The ObjectStoreTest
 * cases keep one store open and cover records, transactions, queries and the conversion of stored
 * values. Records are put inside writeTxn and read back through the collections; storeMessage
 * turns an expected StoreError into text that can be searched.
 */
#include "data/local/temp_store.h"
#include "data/models/page_model.h"
#include "data/models/user_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <stdexcept>

namespace {

User storedUser(const QString &id, const QString &username, const QString &email)
{
    User user;
    user.id = id;
    user.username = username;
    user.email = email;
    return user;
}

// Runs fixed SQL on a store file with a connection of its own.
void rawExecute(const QString &file, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // ASSERT_EQ leaves only this helper; the calling test goes on even if the file could not be
    // opened. Callers have no store open on the file at this point, so this is the only
    // connection.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // sqlite3_exec allocates the message and leaves freeing it to the caller. After a success it
    // is null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Returns the message of the StoreError thrown by the action. The fixed text for "nothing thrown"
// contains none of the phrases the tests look for, so a missing error fails the check. Exceptions
// of other types pass through.
QString storeMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const StoreError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(ObjectStoreOpen, CreatesMissingFoldersAndKeepsRecordsAcrossRuns)
{
    TempStore t;
    EXPECT_TRUE(QFileInfo(t.directory()).isDir());
    EXPECT_TRUE(QFileInfo::exists(t.store->filePath()));
    // Sorted by rowid, the names come in the order the tables were created, so this list fixes
    // that order too. The test for damaged files relies on the first table's place.
    const QStringList collections{"User", "Notebook", "Story", "Page", "SyncLog", "PageVersion", "PageContentJournal"};
    {
        // The inner block ends the statement before the store is reopened below, since SQLite
        // cannot fully close a connection that still has a statement.
        SqliteStatement tables = t.store->database().prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        QStringList names;
        while (tables.step())
            names << tables.columnText(0);
        EXPECT_EQ(names, collections);
    }
    // Counts cannot be negative, so a sum of 0 means that each of these collections is empty.
    EXPECT_EQ(t.store->users().count() + t.store->notebooks().count() + t.store->stories().count() +
                  t.store->pages().count() + t.store->syncLogs().count() + t.store->pageVersions().count(),
              0);

    const Page page = storedPage(QStringLiteral("p00000000000000000000001"));
    PageVersion version;
    version.id = QStringLiteral("v00000000000000000000001");
    version.pageId = page.id;
    // One transaction covers three collections, and the reads after the reopen show that all three
    // were committed to the file.
    t.store->writeTxn([&] {
        t.store->pages().put(page);
        t.store->pageVersions().put(version);
        t.store->users().put(storedUser(QStringLiteral("u1"), QStringLiteral("name"), QStringLiteral("e")));
    });
    t.reopen();
    ASSERT_TRUE(t.store->pages().getById(page.id).has_value());
    EXPECT_EQ(t.store->pages().getById(page.id)->title, page.title);
    EXPECT_EQ(t.store->pageVersions().findAll(QStringLiteral(R"(WHERE "pageId" = ?1)"), {page.id}).size(), 1);
    EXPECT_EQ(t.store->users().count(), 1);
}

TEST(ObjectStoreOpen, ASecondOpenInTheSameProcessIsRefused)
{
    TempStore t;
    QTemporaryDir other;
    EXPECT_TRUE(storeMessage([&] { ObjectStore::open(t.directory()); }).contains(QStringLiteral("already open")));
    // The limit belongs to the process and not to the folder: a different, empty folder is refused
    // as well while the first store is open.
    EXPECT_TRUE(storeMessage([&] { ObjectStore::open(other.path()); }).contains(QStringLiteral("already open")));
    t.close();
    EXPECT_NO_THROW(t.open());
}

TEST(ObjectStoreOpen, AFileOfANewerVersionIsRefusedAndLeftAlone)
{
    TempStore t;
    const QString file = t.store->filePath();
    {
        SqliteStatement version = t.store->database().prepare(QStringLiteral("PRAGMA user_version"));
        ASSERT_TRUE(version.step());
        // A new file already carries the current version in user_version, an integer that SQLite
        // keeps in the file for the application's use.
        EXPECT_EQ(version.columnInt64(0), ObjectStore::schemaVersion);
    }
    t.store->writeTxn([&] { t.store->pages().put(storedPage(QStringLiteral("p1"))); });
    t.close();
    rawExecute(file, QByteArray("PRAGMA user_version = ") + QByteArray::number(ObjectStore::schemaVersion + 1));

    const QString message = storeMessage([&] { t.open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("newer version"))) << message.toStdString();
    // A failed open leaves the holder empty rather than with a half-opened store.
    EXPECT_FALSE(t.store);

    // With the old number put back, the file opens and still has its page, which shows that the
    // refusal did not change the records.
    rawExecute(file, QByteArray("PRAGMA user_version = ") + QByteArray::number(ObjectStore::schemaVersion));
    t.open();
    EXPECT_EQ(t.store->pages().count(), 1);
}

TEST(ObjectStoreOpen, ADamagedFileIsReportedNotOpened)
{
    struct Case {
        const char *name;
        std::function<void(QFile &)> damage;
    };
    const Case cases[] = {
        {"not a database",
         [](QFile &f) {
             // SQLite recognises a database by the fixed text at its start, and 8192 letters "x"
             // do not have it.
             f.resize(0);
             f.write(QByteArray(8192, 'x'));
         }},
        {"a b-tree page overwritten",
         [](QFile &f) {
             // Page 2 is the root of the first collection's table.
             f.seek(4096);
             // With pages of 4096 bytes, page 2 starts at offset (2 - 1) * 4096 = 4096. The header
             // on page 1 stays intact, so the damage has to be found beyond it.
             f.write(QByteArray(4096, '\xff'));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempStore t;
        t.store->writeTxn([&] {
            for (int i = 0; i < 50; ++i)
                t.store->pages().put(storedPage(QStringLiteral("p%1").arg(i)));
        });
        const QString file = t.store->filePath();
        t.close(); // the last connection folds the write-ahead log into the file
        {
            // The block closes the file, which flushes the damage to disk before the store is
            // opened on it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.damage(f);
        }
        const QString message = storeMessage([&] { t.open(); });
        EXPECT_TRUE(message.contains(QStringLiteral("damaged"))) << message.toStdString();
        EXPECT_FALSE(t.store);
        // The instance name is free again after the refusal.
        QTemporaryDir fresh;
        // The returned store is dropped at once, which frees the name for the TempStore of the
        // next case.
        EXPECT_NO_THROW(ObjectStore::open(fresh.path()));
    }
}

TEST(ObjectStoreOpen, PropertiesMissingFromAnOlderFileReadAsAbsent)
{
    QTemporaryDir dir;
    // The file has to carry the name the store looks for in its folder; otherwise open would
    // create a new, empty one beside it.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Velumark.sqlite"));
    // An early table built by hand, with nothing but the key, the id and the title. Every other
    // property of a page has no column here.
    rawExecute(file, R"(CREATE TABLE "Page" (store_id INTEGER PRIMARY KEY, "id" TEXT, "title" TEXT) STRICT;
                        INSERT INTO "Page" VALUES (1, 'p1', 'old page');
                        PRAGMA user_version = 1;)");
    auto store = ObjectStore::open(dir.path());
    const std::optional<Page> old = store->pages().getById(QStringLiteral("p1"));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->title, QStringLiteral("old page"));
    // Absent columns read as the defaults of the model: -1 for the order, "created" for the sync
    // status, and an empty list for the children, not a missing one.
    EXPECT_EQ(old->order, -1);
    EXPECT_EQ(old->syncStatus, SyncItemStatus::created);
    ASSERT_TRUE(old->children.has_value());
    EXPECT_TRUE(old->children->isEmpty());

    Page updated = *old;
    updated.order = 2;
    // The put writes a column that the file lacked at first, so opening must have added it. The
    // row is found by its id, which keeps the count at 1.
    store->writeTxn([&] { store->pages().put(updated); });
    EXPECT_EQ(store->pages().getById(QStringLiteral("p1"))->order, 2);
    EXPECT_EQ(store->pages().count(), 1);
}

// A file of the first version has no page journal: it opens with its pages, gets the
// journal table and the current version, and its pages then save through the journal.
TEST(ObjectStoreOpen, AFileWithoutThePageJournalOpensWithItsPages)
{
    TempStore t;
    Page page = storedPage(QStringLiteral("p00000000000000000000001"));
    page.content = QStringLiteral("written by the first version");
    t.store->writeTxn([&] { t.store->pages().put(page); });
    const QString file = t.store->filePath();
    t.close();
    // Turns a current file into one of the first version: both the table and the number have to go
    // back, since the open below is expected to restore both.
    rawExecute(file, R"(DROP TABLE "PageContentJournal"; PRAGMA user_version = 1;)");

    t.open();
    EXPECT_EQ(t.store->pages().getById(page.id)->content, page.content);
    {
        SqliteStatement version = t.store->database().prepare(QStringLiteral("PRAGMA user_version"));
        ASSERT_TRUE(version.step());
        EXPECT_EQ(version.columnInt64(0), ObjectStore::schemaVersion);
    }
    const QString saved = page.content + QStringLiteral(", saved by this one");
    t.store->writeTxn([&] {
        // The journal of a page is opened before a save to it. The ASSERT leaves only the lambda,
        // so the checks after the transaction still run if it fails.
        ASSERT_TRUE(t.store->pageJournal().open(page.id));
        t.store->pageJournal().save(page.id, saved, {page.title, DateTime::now()});
    });
    EXPECT_EQ(t.store->pageJournal().records(page.id), 1);
    t.reopen();
    // The test put only the first text into the page record itself; the longer one went through
    // the journal, and reading the page after a reopen has to return it.
    EXPECT_EQ(t.store->pages().getById(page.id)->content, saved);
}

// A file written before pages kept their merge base: its pages open with no base (an
// unknown one), the columns are added, and a base written then stays across runs.
TEST(ObjectStoreOpen, AFileWithoutThePagesMergeBaseOpensWithItsPages)
{
    TempStore t;
    Page page = storedPage(QStringLiteral("p00000000000000000000001"));
    page.content = QStringLiteral("written before");
    t.store->writeTxn([&] { t.store->pages().put(page); });
    const QString file = t.store->filePath();
    t.close();
    // user_version stays at the current number here, so it cannot reveal that columns are missing.
    // The store has to notice that from the table itself.
    rawExecute(file, R"(ALTER TABLE "Page" DROP COLUMN "syncedContent";
                        ALTER TABLE "Page" DROP COLUMN "syncedTitle";
                        ALTER TABLE "Page" DROP COLUMN "pushBaseContent";
                        ALTER TABLE "Page" DROP COLUMN "pushBaseTitle";)");

    t.open();
    std::optional<Page> old = t.store->pages().getById(page.id);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->content, page.content);
    // No value differs from an empty text: an empty base would claim that the page was blank when
    // last synced.
    EXPECT_FALSE(old->syncedContent.has_value());
    EXPECT_FALSE(old->syncedTitle.has_value());
    EXPECT_FALSE(old->pushBaseContent.has_value());
    old->syncedContent = old->content;
    old->syncedTitle = old->title;
    // Fails if the dropped columns were not added again on opening, because the whole record is
    // written, base included.
    t.store->writeTxn([&] { t.store->pages().put(*old); });
    t.reopen();
    EXPECT_EQ(t.store->pages().getById(page.id)->syncedContent, std::optional<QString>(page.content));
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty store of its
// own. `store` refers to the object held by `t`; a test that closed or reopened `t` would leave
// the reference dangling.
class ObjectStoreTest : public ::testing::Test {
protected:
    // Must stay before `store`, whose initializer already dereferences it.
    TempStore t;
    ObjectStore &store = *t.store;
};

TEST_F(ObjectStoreTest, APutWithAStoredIdReplacesTheWholeRecord)
{
    Notebook first;
    first.id = QStringLiteral("n1");
    first.title = QStringLiteral("First");
    first.emojiIcon = QStringLiteral("📓");
    Notebook second;
    second.id = first.id;
    second.title = QStringLiteral("Second");
    // writeTxn hands on what its body returns, here the key that put gives for the record. The
    // second put must return the same key: the row is kept and its contents are replaced.
    const qint64 key = store.writeTxn([&] { return store.notebooks().put(first); });
    EXPECT_EQ(store.writeTxn([&] { return store.notebooks().put(second); }), key);

    EXPECT_EQ(store.notebooks().count(), 1);
    const Notebook read = *store.notebooks().getById(first.id);
    EXPECT_EQ(read.title, QStringLiteral("Second"));
    // The second record has no icon, so the first one's icon is gone; a put does not merge with
    // what was stored.
    EXPECT_FALSE(read.emojiIcon.has_value());

    // A changed id is a new record beside the old one.
    second.id = QStringLiteral("n2");
    store.writeTxn([&] { store.notebooks().put(second); });
    EXPECT_EQ(store.notebooks().count(), 2);
}

TEST_F(ObjectStoreTest, UsernameAndEmailStayUnique)
{
    const User stored = storedUser(QStringLiteral("u1"), QStringLiteral("writer"), QStringLiteral("w@x.org"));
    store.writeTxn([&] { store.users().put(stored); });

    struct Case {
        const char *name;
        User user;
        bool accepted;
    };
    // The cases run in order on one store and build on each other. The second renames u1 from
    // "writer" to "renamed", so the third clashes with the new name. The last one adds u2, which
    // makes the final count 2.
    const Case cases[] = {
        {"the same user again", stored, true},
        {"the same id with a new name", storedUser("u1", "renamed", "w@x.org"), true},
        {"another id with the same username", storedUser("u2", "renamed", "other@x.org"), false},
        {"another id with the same email", storedUser("u2", "other", "w@x.org"), false},
        {"another id with both different", storedUser("u2", "other", "other@x.org"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A snapshot in a fixed order, so that the lists before and after a rejected put can be
        // compared directly.
        const QList<User> before = store.users().findAll(QStringLiteral(R"(ORDER BY "id")"));
        // The case name is part of the id, so a page accepted in an earlier case cannot hide a
        // missing rollback in a later one.
        const Page page = storedPage(QStringLiteral("p-") + QString::fromLatin1(c.name));
        auto put = [&] {
            store.writeTxn([&] {
                // The page goes in before the user, so when the user is rejected there is already
                // a write to undo.
                store.pages().put(page);
                store.users().put(c.user);
            });
        };
        if (c.accepted) {
            EXPECT_NO_THROW(put());
            EXPECT_EQ(*store.users().getById(c.user.id), c.user);
        } else {
            EXPECT_THROW(put(), StoreError);
            EXPECT_EQ(store.users().findAll(QStringLiteral(R"(ORDER BY "id")")), before);
            EXPECT_FALSE(store.pages().getById(page.id).has_value()) << "the whole transaction is undone";
        }
    }
    EXPECT_EQ(store.users().count(), 2);
}

TEST_F(ObjectStoreTest, WritesNeedAWriteTransactionAndTransactionsDoNotNest)
{
    const Page page = storedPage(QStringLiteral("p1"));
    // Without a transaction a put or a delete throws, and a read transaction does not permit
    // writes either.
    EXPECT_THROW(store.pages().put(page), StoreError);
    EXPECT_THROW(store.pages().deleteById(page.id), StoreError);
    EXPECT_THROW(store.readTxn([&] { store.pages().put(page); }), StoreError);
    // The inner call throws instead of joining the outer transaction, and as the exception leaves
    // the outer body too, nothing of it is kept.
    EXPECT_THROW(store.writeTxn([&] { store.writeTxn([] {}); }), StoreError);
    EXPECT_THROW(store.readTxn([&] { store.writeTxn([] {}); }), StoreError);
    EXPECT_EQ(store.pages().count(), 0);

    // Reads inside a write transaction see its writes; a read transaction inside it joins it.
    store.writeTxn([&] {
        store.pages().put(page);
        EXPECT_TRUE(store.pages().getById(page.id).has_value());
        // The read joins the open transaction and so counts the page that is not yet committed.
        EXPECT_EQ(store.readTxn([&] { return store.pages().count(); }), 1);
    });
    EXPECT_FALSE(store.inWriteTxn());
    EXPECT_EQ(store.pages().count(), 1);
}

TEST_F(ObjectStoreTest, ABodyThatThrowsLeavesNoneOfItsWrites)
{
    store.writeTxn([&] { store.pages().put(storedPage(QStringLiteral("p0"))); });
    // The body mixes a delete with three puts, so the rollback has to restore a record as well as
    // remove new ones. The exception reaches the caller with its own type, not as a StoreError.
    EXPECT_THROW(store.writeTxn([&] {
        store.pages().deleteById(QStringLiteral("p0"));
        for (int i = 1; i <= 3; ++i)
            store.pages().put(storedPage(QStringLiteral("p%1").arg(i)));
        throw std::runtime_error("codec failed");
    }),
                 std::runtime_error);
    // p0 is back although the body deleted it, and p1 to p3 are gone.
    EXPECT_EQ(store.pages().findIds(), QList<QString>{QStringLiteral("p0")});
    // The store is usable afterwards.
    store.writeTxn([&] { store.pages().put(storedPage(QStringLiteral("p4"))); });
    EXPECT_EQ(store.pages().count(), 2);
}

TEST_F(ObjectStoreTest, GetAndDeleteById)
{
    store.writeTxn([&] {
        store.pages().putAll({storedPage(QStringLiteral("p1")), storedPage(QStringLiteral("p2")),
                              storedPage(QStringLiteral("p3"))});
    });
    const auto found = store.pages().getAllById({QStringLiteral("p3"), QStringLiteral("none"), QStringLiteral("p1")});
    // The results follow the order of the ids asked for, with an empty entry for an unknown one,
    // so a caller can match them by position.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0]->id, QStringLiteral("p3"));
    EXPECT_FALSE(found[1].has_value());
    EXPECT_EQ(found[2]->id, QStringLiteral("p1"));
    EXPECT_FALSE(store.pages().getById(QStringLiteral("P1")).has_value()) << "ids are case-sensitive";

    // The result tells whether a record was removed, so deleting the same id again gives false and
    // is not an error.
    EXPECT_TRUE(store.writeTxn([&] { return store.pages().deleteById(QStringLiteral("p2")); }));
    EXPECT_FALSE(store.writeTxn([&] { return store.pages().deleteById(QStringLiteral("p2")); }));
    // Returns how many records were removed: of the three ids only two are stored.
    EXPECT_EQ(store.writeTxn([&] {
        return store.pages().deleteAllById({QStringLiteral("p1"), QStringLiteral("none"), QStringLiteral("p3")});
    }),
              2);
    EXPECT_EQ(store.pages().count(), 0);
}

TEST_F(ObjectStoreTest, QueriesFilterSortAndPage)
{
    const QString story = QStringLiteral("s1");
    Page top = storedPage(QStringLiteral("p1"), story); // parent absent
    top.order = 2;
    top.content = QStringLiteral("The Cat sat");
    Page group = storedPage(QStringLiteral("p2"), story);
    group.order = 1;
    group.type = PageType::group;
    Page child = storedPage(QStringLiteral("p3"), story);
    // A placeholder made from the id is enough to store the link; the query on "parent" below
    // finds the child by that id alone.
    child.parent = PageModel::placeholder(group.id);
    child.order = 0;
    child.content = QStringLiteral("a cat");
    Page elsewhere = storedPage(QStringLiteral("p4"), QStringLiteral("s2"));
    elsewhere.status = -1;
    store.writeTxn([&] { store.pages().putAll({top, group, child, elsewhere}); });
    // Read back and put again: the group's absent parent is now stored as "".
    store.writeTxn([&] { store.pages().put(*store.pages().getById(group.id)); });

    // A page without a parent may be stored as NULL or as an empty string, so a query for
    // top-level pages has to accept both. Testing for NULL alone would lose p2 here.
    const QString topLevel = QStringLiteral(R"(WHERE "story" = ?1 AND ("parent" IS NULL OR "parent" = ''))");
    EXPECT_EQ(store.pages().findIds(topLevel + QStringLiteral(R"( ORDER BY "order" ASC)"), {story}),
              (QList<QString>{"p2", "p1"}));
    EXPECT_EQ(store.pages().count(topLevel, {story}), 2);
    EXPECT_EQ(store.pages().findIds(QStringLiteral(R"(WHERE "parent" = ?1)"), {group.id}), QList<QString>{"p3"});

    // Contains is case-sensitive.
    EXPECT_EQ(store.pages().findIds(QStringLiteral(R"(WHERE instr("content", ?1) > 0 ORDER BY "id")"), {"cat"}),
              QList<QString>{"p3"});
    EXPECT_EQ(store.pages().findIds(QStringLiteral(R"(WHERE instr("content", ?1) > 0)"), {"Cat"}),
              QList<QString>{"p1"});

    // Any of a list, bound as one parameter; an empty list matches nothing.
    const QString anyStory =
        QStringLiteral(R"(WHERE "story" IN (SELECT value FROM json_each(?1)) AND "status" = ?2 ORDER BY "id")");
    EXPECT_EQ(store.pages().findIds(anyStory, {QList<QString>{"s2", "s9"}, -1}), QList<QString>{"p4"});
    EXPECT_EQ(store.pages().findIds(anyStory, {QList<QString>{"s1", "s2"}, 0}),
              (QList<QString>{"p1", "p2", "p3"}));
    EXPECT_EQ(store.pages().count(anyStory, {QList<QString>{}, 0}), 0);

    // The filter on type drops the group p2 before sorting and paging, so LIMIT and OFFSET count
    // only the pages that remain.
    const QString byOrder = QStringLiteral(R"(WHERE "type" = ?1 ORDER BY "order" ASC LIMIT ?2 OFFSET ?3)");
    // Pages by order: p4 (-1), p3 (0), p1 (2); skip one, take two.
    EXPECT_EQ(store.pages().findIds(byOrder, {PageType::page, 2, 1}), (QList<QString>{"p3", "p1"}));
    const auto first = store.pages().findFirst(QStringLiteral(R"(WHERE "type" = ?1)"), {PageType::group});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->id, QStringLiteral("p2"));
    EXPECT_FALSE(store.pages().findFirst(QStringLiteral(R"(WHERE "title" = ?1)"), {"none"}).has_value());
}

TEST_F(ObjectStoreTest, DatesSurviveToTheMicrosecondAndReadAsLocalTime)
{
    // The values probe the edges: the last microsecond of a leap day, exactly one day and one
    // microsecond before the epoch, and a moment around the end of 32-bit seconds in 2038. By
    // instant they sort as p1, p2, p0, p3, unlike the order of insertion.
    const QList<DateTime> times{DateTime::utc(2024, 2, 29, 23, 59, 59, 999, 999),
                                DateTime::fromMicrosecondsSinceEpoch(-86400000000LL),
                                DateTime::fromMicrosecondsSinceEpoch(-1, true),
                                DateTime::local(2038, 1, 19, 3, 14, 8, 0, 1)};
    for (int i = 0; i < times.size(); ++i) {
        Page page = storedPage(QStringLiteral("p%1").arg(i));
        page.created = times[i];
        page.published = times[i];
        store.writeTxn([&] { store.pages().put(page); });
        const Page read = *store.pages().getById(page.id);
        // Dates come back as local time even if they were given as UTC, so the expected value is
        // converted first; the instant is unchanged.
        EXPECT_EQ(read.created, times[i].toLocal()) << i;
        EXPECT_EQ(read.published, times[i].toLocal()) << i;
        EXPECT_FALSE(read.created->isUtc());
    }
    // Stored as UTC microseconds, so ordering by a date column is by instant.
    EXPECT_EQ(store.pages().findIds(QStringLiteral(R"(ORDER BY "created" ASC)")),
              (QList<QString>{"p1", "p2", "p0", "p3"}));
}

TEST_F(ObjectStoreTest, StoredValuesOutsideTheCodecRulesReadSafely)
{
    store.writeTxn([&] { store.pages().put(storedPage(QStringLiteral("p1"))); });
    SqliteDatabase &db = store.database();

    // Plain SQL goes past the codec and stores values it would not write. An unknown status then
    // reads as "created" and a flag of 5 as false, without an error.
    db.execute(QStringLiteral(R"(UPDATE "Page" SET "syncStatus" = 7, "isPublished" = 5)"));
    Page read = *store.pages().getById(QStringLiteral("p1"));
    EXPECT_EQ(read.syncStatus, SyncItemStatus::created);
    EXPECT_FALSE(read.isPublished);

    // The byte 41 is "A", but C3 announces a second byte of the same character and 28 cannot be
    // one. Such text is reported as an error instead of being read with replaced characters.
    db.execute(QStringLiteral(R"(UPDATE "Page" SET "title" = CAST(X'41C328' AS TEXT))"));
    const QString message = storeMessage([&] { store.pages().getById(QStringLiteral("p1")); });
    EXPECT_TRUE(message.contains(QStringLiteral("not valid UTF-8"))) << message.toStdString();

    // The title is made valid again so that only the children can cause the error: they are
    // well-formed JSON, but an object where a list is expected.
    db.execute(QStringLiteral(R"(UPDATE "Page" SET "title" = 'ok', "children" = '{"a":1}')"));
    EXPECT_THROW(store.pages().getById(QStringLiteral("p1")), StoreError);
}

} // namespace
