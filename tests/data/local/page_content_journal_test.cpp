// Saves of a page's text go to the store's page journal: each writes the changed range,
// the record is rewritten from the journal at the moments that need whole pages, every
// read sees the journal applied, and a journal left by a killed process is replayed.
#include "data/reposities/writing_tree_fixture.h"

#include <QDir>
#include <QFile>

using namespace writingtree;

namespace {

// What the page's own record holds, without the journal.
QString recordContentIn(ObjectStore &store, const QString &pageId)
{
    SqliteStatement read = store.database().prepare(QStringLiteral(R"(SELECT "content" FROM "Page" WHERE "id" = ?1)"));
    read.bind(1, pageId);
    return read.step() ? read.columnText(0) : QStringLiteral("<no record>");
}

// The page repository over a store of its own, beside the fixture's.
struct SecondStore {
    explicit SecondStore(const QString &directory, const QString &name)
    {
        store = ObjectStore::open(directory, name);
        source = std::make_unique<ObjectStoreDataSource>(store);
        auto client = std::make_shared<PageClient>(std::make_shared<HttpClient>(), QStringLiteral("http://127.0.0.1:9"));
        pages = std::make_unique<PageReposityImpl>(*source, client, std::make_shared<FakeFileDialogs>());
    }
    ~SecondStore()
    {
        pages.reset();
        source.reset();
        store.reset();
    }
    std::shared_ptr<ObjectStore> store;
    std::unique_ptr<ObjectStoreDataSource> source;
    std::unique_ptr<PageReposityImpl> pages;
};

class PageContentJournalTest : public WritingTreeTest {
protected:
    void SetUp() override
    {
        WritingTreeTest::SetUp();
        story = putStory(QString());
    }

    // Saves the page as the writing screen does: the whole page, marked updated.
    void save(Page &page, const QString &content, std::optional<qint64> snapshotInterval = 3'600'000)
    {
        clock->advanceMs(150);
        page.content = content;
        page.syncStatus = SyncItemStatus::updated;
        ASSERT_TRUE(awaitTask(pages->update(page, snapshotInterval)).success);
    }

    QString recordContent(const QString &pageId) { return recordContentIn(store(), pageId); }
    qint64 journalRows(const QString &pageId = QString())
    {
        SqliteStatement count = store().database().prepare(
            QStringLiteral(R"(SELECT COUNT(*) FROM "PageContentJournal" WHERE ?1 IS NULL OR "pageId" = ?1)"));
        count.bind(1, pageId.isEmpty() ? SqlValue() : SqlValue(pageId));
        return count.step() ? count.columnInt64(0) : -1;
    }
    QString contentOf(const QString &pageId) { return awaitTask(pages->get(pageId)).data->content; }

    // The store's files as a killed process leaves them: copied while the store is open,
    // as store `name` in a folder of their own.
    QString copyAsKilled(const QString &name)
    {
        const QString folder = files.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString file = store().filePath();
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            if (QFile::exists(file + suffix))
                EXPECT_TRUE(QFile::copy(file + suffix, QDir(folder).filePath(name + QStringLiteral(".sqlite") + suffix)));
        }
        return folder;
    }

    Story story;
};

// One page edited save after save, in a journaled store and in one that rewrites the
// record on every save: the journal reads as the text saved, leaves the record alone,
// and replayed after a kill gives exactly the page the whole-record saves stored.
TEST_F(PageContentJournalTest, ReplayingTheJournalGivesTheWholePageResult)
{
    const QString longText = QStringLiteral("The harbour at dawn, 港口的早晨. ").repeated(2000);
    const QString emoji = QStringLiteral("😀");
    struct Step {
        const char *name;
        std::function<QString(const QString &)> edit;
        QString title = QStringLiteral("Chapter");
    };
    const QList<Step> steps = {
        {"the first key on an empty page", [](const QString &) { return QStringLiteral("a"); }},
        {"a long paste into it", [&](const QString &t) { return t + longText; }},
        {"a key at the end", [](const QString &t) { return t + QStringLiteral("x"); }},
        {"a key at the start", [](const QString &t) { return QStringLiteral("y") + t; }},
        {"a key in the middle", [](const QString &t) { return t.left(20000) + QStringLiteral("z") + t.mid(20000); }},
        {"a deletion", [](const QString &t) { return t.left(30000) + t.mid(30100); }},
        {"a replacement", [](const QString &t) { return t.left(100) + QStringLiteral("REPLACED") + t.mid(140); }},
        {"CJK typed", [](const QString &t) { return t.left(5000) + QStringLiteral("写作很顺利") + t.mid(5000); }},
        {"an emoji typed", [&](const QString &t) { return t.left(6000) + emoji + emoji + t.mid(6000); }},
        {"the second emoji deleted", [&](const QString &t) { return t.left(6002) + t.mid(6004); }},
        {"the emoji replaced by its neighbour (same high half)",
         [&](const QString &t) { return t.left(6000) + QStringLiteral("😁") + t.mid(6002); }},
        {"a lone surrogate typed", [](const QString &t) { return t + QChar(0xD83D); }},
        {"only the title changed", [](const QString &t) { return t; }, QStringLiteral("  A new title ")},
        {"two distant keys in one save",
         [](const QString &t) { return QStringLiteral("<") + t + QStringLiteral(">"); }},
        {"the page cleared", [](const QString &) { return QString(); }},
        {"typing again", [](const QString &) { return QStringLiteral("again"); }},
    };

    Page page = putPage(story.id, {.title = QStringLiteral("Chapter"), .content = QString()});
    putVersion(page.id, now()); // no snapshot is due during the test
    SecondStore whole(files.filePath(QStringLiteral("whole")), QStringLiteral("WholeRecords"));
    whole.store->pageJournal().setLimits({0, 0});
    whole.store->writeTxn([&] { whole.store->pages().put(*storedPage(page.id)); });
    Page wholePage = page;

    QString text;
    int saves = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        text = step.edit(text);
        page.title = step.title;
        save(page, text);
        wholePage.title = step.title;
        wholePage.content = text;
        wholePage.syncStatus = SyncItemStatus::updated;
        ASSERT_TRUE(awaitTask(whole.pages->update(wholePage, 3'600'000)).success);
        ++saves;

        const Page read = *awaitTask(pages->get(page.id)).data;
        EXPECT_EQ(read, *awaitTask(whole.pages->get(page.id)).data);
        EXPECT_EQ(journalRows(page.id), saves);
        EXPECT_EQ(recordContent(page.id), QString()) << "the save rewrote the record";
    }
    EXPECT_EQ(recordContentIn(*whole.store, page.id), storedFormOf(text));

    const QString killed = copyAsKilled(QStringLiteral("Killed"));
    SecondStore reopened(killed, QStringLiteral("Killed"));
    EXPECT_EQ(*awaitTask(reopened.pages->get(page.id)).data, *awaitTask(whole.pages->get(page.id)).data);
    SqliteStatement left =
        reopened.store->database().prepare(QStringLiteral(R"(SELECT COUNT(*) FROM "PageContentJournal")"));
    ASSERT_TRUE(left.step());
    EXPECT_EQ(left.columnInt64(0), 0) << "the replayed journal is folded into the record at open";
}

// The tree's lists, a read by id and the recycle bin read the page as saved while the
// journal stays open: they need no rewrite of the record.
TEST_F(PageContentJournalTest, ReadsSeeTheJournalWithoutFoldingIt)
{
    const Page group = putGroup(story.id);
    Page top = putPage(story.id, {.title = QStringLiteral("Top"), .content = QStringLiteral("top")});
    Page child = putPage(story.id, {.title = QStringLiteral("Child"), .content = QStringLiteral("child"),
                                    .parent = group.id});
    putVersion(child.id, now());
    putVersion(top.id, now());
    save(top, QStringLiteral("top, edited"));
    top.title = QStringLiteral(" Top, renamed ");
    save(top, QStringLiteral("top, edited twice"));
    ASSERT_EQ(journalRows(top.id), 2);

    const Page read = *awaitTask(pages->get(top.id)).data;
    EXPECT_EQ(read.content, QStringLiteral("top, edited twice"));
    EXPECT_EQ(read.title, QStringLiteral("Top, renamed"));
    EXPECT_EQ(read.updated, now());
    EXPECT_EQ(read.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(read.cover, QStringLiteral("cover.png")) << "the rest of the record is as stored";

    PageListParams ofStory;
    ofStory.storyId = story.id;
    const QList<Page> listed = *awaitTask(pages->getListByStory(ofStory)).data;
    ASSERT_EQ(listed.size(), 2);
    const auto listedTop = std::find_if(listed.cbegin(), listed.cend(), [&](const Page &p) { return p.id == top.id; });
    ASSERT_NE(listedTop, listed.cend());
    // The tree's lists leave the text out; the rest is the journal's.
    Page withoutText = read;
    withoutText.content.clear();
    EXPECT_EQ(*listedTop, withoutText);

    // Switching to the child page folds the top page; the child's journal is then read.
    save(child, QStringLiteral("child, edited"));
    EXPECT_EQ(recordContent(top.id), QStringLiteral("top, edited twice"));
    PageListParams ofGroup;
    ofGroup.parentId = group.id;
    const QList<Page> children = *awaitTask(pages->getListByParent(ofGroup)).data;
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first().updated, now());
    EXPECT_EQ(awaitTask(pages->get(child.id)).data->content, QStringLiteral("child, edited"));
    EXPECT_EQ(journalRows(child.id), 1);
    EXPECT_EQ(recordContent(child.id), QStringLiteral("child"));
}

// Whatever needs whole records rewrites the page's record from its journal first: the
// record then holds the last save, the journal is empty, and the answer is up to date.
TEST_F(PageContentJournalTest, TheRecordIsRewrittenFromTheJournalWhenWholePagesAreNeeded)
{
    struct Case {
        const char *name;
        // Runs the trigger on the page, whose last save holds "needle"; checks its answer.
        std::function<void(Page &)> trigger;
    };
    const QList<Case> cases = {
        {"another page saved",
         [&](Page &) {
             Page other = putPage(story.id);
             save(other, QStringLiteral("elsewhere"));
         }},
        {"the push reads the updated pages",
         [&](Page &page) {
             const QList<Page> updated = *awaitTask(pages->getUpdatedListForSync(alice)).data;
             ASSERT_EQ(updated.size(), 1);
             EXPECT_EQ(updated.first().id, page.id);
             EXPECT_TRUE(updated.first().content.endsWith(QStringLiteral("needle")));
         }},
        {"a version snapshot",
         [&](Page &page) {
             clock->advanceMs(60'000);
             save(page, page.content + QStringLiteral(" and more"), 60'000);
             const QList<PageVersion> versions = versionsOf(page.id);
             EXPECT_EQ(versions.last().content, page.content);
         }},
        {"an export of the page",
         [&](Page &page) {
             const QString path = files.filePath(QStringLiteral("page.md"));
             dialogs->answer = path;
             const DataResponse<bool> exported = awaitTask(pages->export_(page.id));
             ASSERT_TRUE(exported.data.value_or(false));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             EXPECT_EQ(QString::fromUtf8(file.readAll()), page.content);
         }},
        {"an export of its story",
         [&](Page &page) {
             dialogs->answer = files.filePath(QStringLiteral("story.zip"));
             EXPECT_TRUE(awaitTask(stories->export_(page.story->id)).success);
         }},
        {"a search",
         [&](Page &page) {
             PageListParams params;
             params.userId = alice;
             params.keyword = QStringLiteral("needle");
             params.limit = 10;
             const DataListResult<Page> found = *awaitTask(pages->search(params)).data;
             ASSERT_EQ(found.total, 1);
             EXPECT_EQ(found.items.first().id, page.id);
         }},
        // Ordered by the update time, which only the journal has.
        {"the most recent page",
         [&](Page &page) {
             putPage(story.id, {.updated = minutesAgo(1)});
             EXPECT_EQ(awaitTask(pages->getUserRecentPage(alice)).data->id, page.id);
         }},
        {"a read transaction", [&](Page &) { store().readTxn([] {}); }},
        {"the journal's bound of records",
         [&](Page &page) {
             store().pageJournal().setLimits({3, 1 << 20});
             save(page, page.content + QStringLiteral("."));
             EXPECT_EQ(journalRows(page.id), 3);
             save(page, page.content + QStringLiteral("."));
         }},
        {"the journal's bound of bytes",
         [&](Page &page) {
             store().pageJournal().setLimits({256, 4096});
             save(page, page.content + QString(1000, QLatin1Char('b')));
             EXPECT_EQ(journalRows(page.id), 3);
             save(page, page.content + QString(1000, QLatin1Char('c')));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Story own = putStory(QString());
        Page page = putPage(own.id, {.content = QStringLiteral("before"), .syncStatus = SyncItemStatus::synced});
        putVersion(page.id, now());
        save(page, QStringLiteral("before the"));
        save(page, QStringLiteral("before the needle"));
        ASSERT_EQ(journalRows(page.id), 2);
        ASSERT_EQ(recordContent(page.id), QStringLiteral("before"));

        c.trigger(page);
        EXPECT_EQ(journalRows(page.id), 0);
        EXPECT_EQ(recordContent(page.id), page.content);
        EXPECT_EQ(contentOf(page.id), page.content);
        EXPECT_EQ(storedPage(page.id)->syncStatus, SyncItemStatus::updated);

        // Each case starts alone: its page's text is no longer found or pushed.
        store().pageJournal().setLimits({});
        store().writeTxn([&] {
            store().pages().deleteAllById(store().pages().findIds());
        });
    }
}

// The journal carries no status (the tree's lists select by it): a save that changes the
// status rewrites the record, the journal's edits included.
TEST_F(PageContentJournalTest, ASaveThatChangesTheStatusRewritesTheRecord)
{
    Page page = putPage(story.id, {.content = QStringLiteral("live")});
    putVersion(page.id, now());
    save(page, QStringLiteral("live, typed"));
    page.status = -1;
    save(page, QStringLiteral("live, typed, binned"));
    EXPECT_EQ(journalRows(page.id), 0);
    EXPECT_EQ(recordContent(page.id), QStringLiteral("live, typed, binned"));
    EXPECT_EQ(storedPage(page.id)->status, -1);
    PageListParams ofStory;
    ofStory.storyId = story.id;
    EXPECT_TRUE(awaitTask(pages->getListByStory(ofStory)).data->isEmpty());
}

TEST_F(PageContentJournalTest, ClosingTheStoreFoldsTheJournal)
{
    Page page = putPage(story.id, {.content = QStringLiteral("open")});
    putVersion(page.id, now());
    save(page, QStringLiteral("open, then closed"));
    ASSERT_EQ(journalRows(page.id), 1);
    const QString id = page.id;
    notebooks.reset();
    stories.reset();
    pages.reset();
    source.reset();
    temp.reopen();
    SqliteStatement record =
        temp.store->database().prepare(QStringLiteral(R"(SELECT "content" FROM "Page" WHERE "id" = ?1)"));
    record.bind(1, id);
    ASSERT_TRUE(record.step());
    EXPECT_EQ(record.columnText(0), QStringLiteral("open, then closed"));
}

// A damaged journal does not keep the store from opening: the edits that fit are kept,
// the first that does not fit and those after it are dropped with an error report.
TEST_F(PageContentJournalTest, AJournalRecordThatDoesNotFitIsDroppedWithTheOnesAfterIt)
{
    Page page = putPage(story.id, {.content = QStringLiteral("start")});
    putVersion(page.id, now());
    save(page, QStringLiteral("start, kept"));
    const QString folder = copyAsKilled(QStringLiteral("Damaged"));
    {
        SqliteDatabase raw(QDir(folder).filePath(QStringLiteral("Damaged.sqlite")));
        SqliteStatement insert = raw.prepare(QStringLiteral(
            R"(INSERT INTO "PageContentJournal" ("pageId", "start", "removed", "inserted", "length", "title", "updated", "syncStatus")
               VALUES (?1, ?2, 0, 'x', 0, 'Page', 0, 1))"));
        insert.bindAll({page.id, 1000}).run();
        SqliteStatement after = raw.prepare(QStringLiteral(
            R"(INSERT INTO "PageContentJournal" ("pageId", "start", "removed", "inserted", "length", "title", "updated", "syncStatus")
               VALUES (?1, 0, 0, 'y', 12, 'Page', 0, 1))"));
        after.bindAll({page.id}).run();
    }
    const qsizetype reportsBefore = crashReporter->reports.size();
    SecondStore reopened(folder, QStringLiteral("Damaged"));
    EXPECT_EQ(awaitTask(reopened.pages->get(page.id)).data->content, QStringLiteral("start, kept"));
    ASSERT_EQ(crashReporter->reports.size(), reportsBefore + 1);
    EXPECT_TRUE(crashReporter->reports.last().message.contains(page.id));
}

// A pull overwrites the page with the server's text in one put: the put supersedes the
// journal (dropped in the same transaction), so no local edit is laid over the pulled text,
// neither now nor at the next open. The next save diffs against the pulled text.
TEST_F(PageContentJournalTest, APulledPageReplacesItsJournal)
{
    Page page = putPage(story.id, {.title = QStringLiteral("Local"), .content = QStringLiteral("local text")});
    putVersion(page.id, now());
    save(page, QStringLiteral("local text, typed on"));
    save(page, QStringLiteral("local text, typed on and on"));

    Page pulled = page;
    pulled.title = QStringLiteral("Server");
    pulled.content = QStringLiteral("the server's text");
    pulled.syncStatus = SyncItemStatus::synced;
    ASSERT_TRUE(awaitTask(pages->updateMany({pulled})).success);
    EXPECT_EQ(journalRows(), 0);
    EXPECT_EQ(recordContent(page.id), pulled.content);
    const Page read = *awaitTask(pages->get(page.id)).data;
    EXPECT_EQ(read.content, pulled.content);
    EXPECT_EQ(read.title, QStringLiteral("Server"));
    EXPECT_EQ(read.syncStatus, SyncItemStatus::synced);
    {
        SecondStore reopened(copyAsKilled(QStringLiteral("AfterPull")), QStringLiteral("AfterPull"));
        EXPECT_EQ(awaitTask(reopened.pages->get(page.id)).data->content, pulled.content);
    }

    page.title = QStringLiteral("Server");
    save(page, QStringLiteral("the server's text, and mine"));
    EXPECT_EQ(journalRows(page.id), 1);
    SecondStore reopened(copyAsKilled(QStringLiteral("AfterSave")), QStringLiteral("AfterSave"));
    EXPECT_EQ(awaitTask(reopened.pages->get(page.id)).data->content, QStringLiteral("the server's text, and mine"));
}

TEST_F(PageContentJournalTest, DeletingAPageTakesItsJournalAlong)
{
    struct Case {
        const char *name;
        bool soft;
    };
    for (const Case c : {Case{"to the recycle bin", true}, Case{"for good", false}}) {
        SCOPED_TRACE(c.name);
        Page page = putPage(story.id, {.content = QStringLiteral("doomed")});
        putVersion(page.id, now());
        save(page, QStringLiteral("doomed, typed on"));
        ASSERT_TRUE(awaitTask(pages->deleteMany({page.id}, c.soft)).success);
        EXPECT_EQ(journalRows(page.id), 0);
        if (c.soft) {
            EXPECT_EQ(recordContent(page.id), QStringLiteral("doomed, typed on"));
            EXPECT_EQ(storedPage(page.id)->status, -1);
        } else {
            EXPECT_FALSE(storedPage(page.id));
        }
    }
}

// A transaction that fails after a save leaves the journal and its copy of the text as
// they were committed: reads and the next save build on the committed text.
TEST_F(PageContentJournalTest, AFailedTransactionLeavesTheJournalAsCommitted)
{
    Page page = putPage(story.id, {.content = QStringLiteral("kept")});
    putVersion(page.id, now());
    save(page, QStringLiteral("kept, saved"));

    struct Case {
        const char *name;
        std::function<void()> failing;
    };
    const QList<Case> cases = {
        {"a save whose journal write fails",
         [&] {
             store().database().execute(QStringLiteral(R"(CREATE TEMP TRIGGER refuse BEFORE INSERT ON "PageContentJournal"
                                                        BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
             page.content = QStringLiteral("kept, saved, lost");
             EXPECT_THROW(awaitTask(pages->update(page)), StoreError);
             store().database().execute(QStringLiteral("DROP TRIGGER refuse"));
         }},
        {"a save that would fold, failing after it",
         [&] {
             EXPECT_THROW(store().writeTxn([&] {
                 store().pageJournal().open(page.id);
                 store().pageJournal().save(page.id, QStringLiteral("folded, lost"), {QStringLiteral("Lost"), now()},
                                            PageContentJournal::Write::record);
                 throw StoreError(QStringLiteral("failed later"));
             }),
                          StoreError);
         }},
        {"a put of the page, failing after it",
         [&] {
             EXPECT_THROW(store().writeTxn([&] {
                 Page replaced = *store().pages().getById(page.id);
                 replaced.content = QStringLiteral("replaced, lost");
                 store().pages().put(replaced);
                 throw StoreError(QStringLiteral("failed later"));
             }),
                          StoreError);
         }},
        {"another page saved, failing after it",
         [&] {
             EXPECT_THROW(store().writeTxn([&] {
                 store().pageJournal().closeAllExcept(QString());
                 throw StoreError(QStringLiteral("failed later"));
             }),
                          StoreError);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.failing();
        EXPECT_EQ(contentOf(page.id), QStringLiteral("kept, saved"));
        EXPECT_EQ(journalRows(page.id), 1);
        EXPECT_EQ(store().pageJournal().records(page.id), 1);
        EXPECT_EQ(recordContent(page.id), QStringLiteral("kept"));
    }
    save(page, QStringLiteral("kept, saved again"));
    EXPECT_EQ(contentOf(page.id), QStringLiteral("kept, saved again"));
    SecondStore reopened(copyAsKilled(QStringLiteral("AfterFailures")), QStringLiteral("AfterFailures"));
    EXPECT_EQ(awaitTask(reopened.pages->get(page.id)).data->content, QStringLiteral("kept, saved again"));
}

} // namespace
