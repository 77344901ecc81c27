/*
 * These tests cover the bulk calls around syncing pages: reading entities from JSON, creating and
 * updating many pages at once, and listing what waits to be pushed. Entities standing for server
 * data go into createMany or updateMany, and the rows are read back to see which fields were
 * taken, set anew or kept. A bulk write is one transaction, checked by counting commits and by
 * making one entity fail. The sync status ties the parts together: the bulk writes here leave
 * pages synced, while the push lists pick those marked created, updated or deleted.
 */
#include "data/reposities/writing_tree_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace writingtree;

namespace {

class PageBulkTest : public WritingTreeTest {
protected:
    // Starts from the stored page, so a test changes only the fields it is about and any other
    // difference in the row comes from the call. The status synced is what the row is expected to
    // have afterwards.
    static Page incoming(const Page &stored)
    {
        Page p = stored;
        p.syncStatus = SyncItemStatus::synced;
        return p;
    }
};

TEST_F(PageBulkTest, GetAnswersTheStoredPageOrNoData)
{
    const Page page = putPage(putStory(QString()).id);
    const DataResponse<Page> found = awaitTask(pages->get(page.id));
    EXPECT_TRUE(found.success);
    EXPECT_EQ(found.data->id, page.id);
    // An unknown id counts as success without data, so callers have to look at the data. This
    // differs from restore, which answers an unknown id with success false.
    const DataResponse<Page> missing = awaitTask(pages->get(ObjectId::generate()));
    EXPECT_TRUE(missing.success);
    EXPECT_FALSE(missing.data);
}

TEST_F(PageBulkTest, GetListFromJsonReadsEveryObjectInOrder)
{
    EXPECT_TRUE(pages->getListFromJson(QJsonArray()).isEmpty());
    // The two entries show the accepted shapes: a plain object whose story is a bare id, and an
    // object wrapped in "data".
    const QJsonArray items{
        QJsonObject{{QStringLiteral("_id"), QStringLiteral("0123456789abcdef01234567")},
                    {QStringLiteral("title"), QStringLiteral("From the server")},
                    {QStringLiteral("story"), QStringLiteral("fedcba9876543210fedcba98")}},
        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("_id"), QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa")},
                                                        {QStringLiteral("type"), 1}}}},
    };
    const QList<Page> read = pages->getListFromJson(items);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].title, QStringLiteral("From the server"));
    EXPECT_EQ(read[0].story->id, QStringLiteral("fedcba9876543210fedcba98"));
    // The JSON names no sync status, so the page reads as created, a status the push picks up.
    // Coming from the server does not make it synced by itself.
    EXPECT_EQ(read[0].syncStatus, SyncItemStatus::created);
    EXPECT_EQ(read[1].id, QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa"));
    EXPECT_EQ(read[1].type, PageType::group);

    // A list holding something other than objects, or a title that is a number, throws as a whole,
    // and no partial list is returned.
    EXPECT_THROW(pages->getListFromJson(QJsonArray{QJsonObject(), QStringLiteral("an id")}), FormatError);
    EXPECT_THROW(pages->getListFromJson(QJsonArray{QJsonObject{{QStringLiteral("title"), 3}}}), FormatError);
}

TEST_F(PageBulkTest, CreateManyStoresNewTimesAndPlacesPagesAfterEachOther)
{
    const Story story = putStory(QString());
    putPage(story.id, {.order = 0});
    putPage(story.id, {.order = 1});
    const Page existing = putPage(story.id, {.title = QStringLiteral("before"), .order = 2});

    // The old times are there to be replaced: if createMany kept them, the comparison with now()
    // below would fail.
    auto fresh = [&](const QString &title, int order) {
        Page p;
        p.title = title;
        p.order = order;
        p.story = StoryModel::placeholder(story.id);
        p.syncStatus = SyncItemStatus::synced;
        p.created = DateTime::local(2020, 1, 1);
        p.updated = DateTime::local(2020, 1, 2);
        return p;
    };
    // This entity carries the id of a stored page, so it must overwrite that row and not add one.
    // The blanks around its title are expected to be trimmed.
    Page replacement = fresh(QStringLiteral(" replaced "), 8);
    replacement.id = existing.id;
    // An order of -1 asks for a place at the end. Orders 0 to 2 are taken, so the first such page
    // gets 3 and the next 4, which works only if each placed page counts for the following one.
    // The explicit orders 9 and 8 come later in the list and do not push these places up.
    const QList<Page> items = {fresh(QStringLiteral("  third "), -1), fresh(QStringLiteral("fourth"), -1),
                               fresh(QStringLiteral("fixed"), 9), replacement};

    CommitCounter counter(store());
    const DataResponse<bool> response = awaitTask(pages->createMany(items));
    EXPECT_EQ(counter.commits(), 1);
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, true);

    PageListParams params;
    params.storyId = story.id;
    const QList<Page> list = *awaitTask(pages->getListByStory(params)).data;
    // Three seeded pages and four entities make six rows, not seven, because the replacement
    // reuses one.
    ASSERT_EQ(list.size(), 6);
    QHash<QString, Page> byTitle;
    for (const Page &p : list)
        byTitle.insert(p.title, p);
    // Checked before the lookups, since operator[] on a QHash would insert an empty page for a
    // missing title.
    ASSERT_TRUE(byTitle.contains(QStringLiteral("third")));
    EXPECT_EQ(byTitle[QStringLiteral("third")].order, 3);
    EXPECT_TRUE(ObjectId::isValid(byTitle[QStringLiteral("third")].id));
    EXPECT_EQ(byTitle[QStringLiteral("fourth")].order, 4);
    EXPECT_EQ(byTitle[QStringLiteral("fixed")].order, 9);
    EXPECT_EQ(byTitle[QStringLiteral("replaced")].id, existing.id);
    EXPECT_FALSE(byTitle.contains(QStringLiteral("before")));
    // The two pages seeded without a title bear the fixture's default one. They were not part of
    // the call, so the new times are not expected of them.
    for (const Page &p : list) {
        if (p.title == QStringLiteral("Page"))
            continue;
        EXPECT_EQ(p.created, now());
        EXPECT_EQ(p.updated, now());
        EXPECT_EQ(p.syncStatus, SyncItemStatus::synced);
    }
    // An empty list is not an error and also answers true.
    EXPECT_TRUE(awaitTask(pages->createMany({})).data.value_or(false));
}

TEST_F(PageBulkTest, UpdateManyOverwritesTheSyncedFieldsAndSkipsUnknownPages)
{
    const Story story = putStory(QString());
    const Page seeded = putPage(story.id, {.title = QStringLiteral("old"), .content = QString(), .order = 1,
                                           .syncStatus = SyncItemStatus::updated});
    // Separates the time of the update from the seeded one, so the check against now() has
    // meaning.
    clock->advanceMs(1000);

    // Title, content, status and order are to be taken over. Type, cover, description, page views,
    // author and creation time are changed too, but only to show that the update ignores them.
    Page change = incoming(seeded);
    change.title = QStringLiteral("  new ");
    change.content = QStringLiteral("server text");
    change.status = -1;
    change.order = 6;
    change.type = PageType::draft;
    change.cover = QStringLiteral("server.png");
    change.description = QStringLiteral("server");
    change.pageView = 99;
    change.author = UserModel::placeholder(bob);
    change.created = DateTime::local(2019, 1, 1);
    change.parent.reset();
    Page unknown = incoming(seeded);
    unknown.id = ObjectId::generate();

    // The unknown page comes first, so the checks below also prove that skipping it does not end
    // the call. It is not inserted either.
    const DataResponse<bool> response = awaitTask(pages->updateMany({unknown, change}));
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, true);
    EXPECT_FALSE(storedPage(unknown.id));

    const Page stored = *storedPage(seeded.id);
    EXPECT_EQ(stored.title, QStringLiteral("new"));
    EXPECT_EQ(stored.content, QStringLiteral("server text"));
    EXPECT_EQ(stored.status, -1);
    EXPECT_EQ(stored.order, 6);
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(stored.updated, now());
    // From here on the expected values are the seeded ones, although the entity carried others.
    EXPECT_EQ(stored.type, PageType::page);
    EXPECT_EQ(stored.cover, QStringLiteral("cover.png"));
    EXPECT_EQ(stored.description, QStringLiteral("kept as stored"));
    EXPECT_EQ(stored.pageView, 7);
    EXPECT_EQ(stored.author->id, alice);
    EXPECT_EQ(stored.created, seeded.created);
}

// A move is taken only to a story or parent stored here; no parent makes the page
// top-level.
TEST_F(PageBulkTest, UpdateManyMovesAPageOnlyToStoredReferences)
{
    const Story home = putStory(QString());
    const Story away = putStory(QString());
    const Page group = putGroup(home.id);
    const Page otherGroup = putGroup(away.id);
    const QString unknownId = ObjectId::generate();

    struct Case {
        const char *name;
        std::optional<QString> story;  // none: the entity names no story
        std::optional<QString> parent; // none: the entity has no parent
        QString expectedStory;
        // An empty id stands for a page at the top level.
        QString expectedParent;
    };
    // An unknown, missing or empty story leaves the page in its stored one. For the parent,
    // absence means something: no parent at all clears the group, while an unknown or empty id
    // keeps it.
    const QList<Case> cases = {
        {"same references", home.id, group.id, home.id, group.id},
        {"moved to a stored story and group", away.id, otherGroup.id, away.id, otherGroup.id},
        {"story not stored here", unknownId, group.id, home.id, group.id},
        {"no story named", std::nullopt, group.id, home.id, group.id},
        {"story with the empty id", QString(), group.id, home.id, group.id},
        {"no parent", home.id, std::nullopt, home.id, QString()},
        {"parent not stored here", home.id, unknownId, home.id, group.id},
        {"parent with the empty id", home.id, QString(), home.id, group.id},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own page, so a move made by one does not change the starting point of
        // the next.
        const Page seeded = putPage(home.id, {.parent = group.id});
        Page change = incoming(seeded);
        // The copy already has the stored references, so they are cleared first; otherwise a case
        // that names none would pass the old ones along.
        change.story.reset();
        if (c.story)
            change.story = StoryModel::placeholder(*c.story);
        change.parent.reset();
        if (c.parent)
            change.parent = PageModel::placeholder(*c.parent);
        ASSERT_TRUE(awaitTask(pages->updateMany({change})).success);
        const Page stored = *storedPage(seeded.id);
        EXPECT_EQ(stored.story->id, c.expectedStory);
        // A top-level page read from the store still carries a parent, one with an empty id, so
        // dereferencing it holds in the case without a parent too.
        EXPECT_EQ(stored.parent->id, c.expectedParent);
    }
}

TEST_F(PageBulkTest, UpdateManyTakesVersionsWithTheDefaultIntervalInOneTransaction)
{
    const Story story = putStory(QString());
    struct Case {
        const char *name;
        // Age of the newest stored version in milliseconds; none means that the page has no
        // version yet.
        std::optional<qint64> newestAgeMs;
        QString content;
        bool expectVersion;
    };
    // The interval is one minute, and an age of exactly 60000 ms is enough for a new version while
    // 59999 is not. Empty content gets no version, even if the page has none.
    const QList<Case> cases = {
        {"no version yet", std::nullopt, QStringLiteral("text"), true},
        {"a minute old", 60'000, QStringLiteral("text"), true},
        {"just under a minute", 59'999, QStringLiteral("text"), false},
        {"empty content", std::nullopt, QString(), false},
    };
    QList<Page> changes;
    for (const Case &c : cases) {
        Page page = putPage(story.id, {.title = c.name});
        // The clock does not move between this and the update, so the version has exactly the
        // given age when the interval is tested.
        if (c.newestAgeMs)
            putVersion(page.id, now().addMilliseconds(-*c.newestAgeMs));
        // The text is set on the copy only, after the page was stored, so a version holding it
        // must have been taken from the incoming entity.
        page.content = c.content;
        changes.append(incoming(page));
    }
    CommitCounter counter(store());
    ASSERT_TRUE(awaitTask(pages->updateMany(changes)).success);
    EXPECT_EQ(counter.commits(), 1);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QList<PageVersion> versions = versionsOf(changes[i].id);
        // A seeded version stays in the list, so the 60000 ms case ends with two and the 59999 ms
        // case with one.
        const qsizetype seeded = cases[i].newestAgeMs ? 1 : 0;
        EXPECT_EQ(versions.size(), seeded + (cases[i].expectVersion ? 1 : 0));
        if (cases[i].expectVersion) {
            EXPECT_TRUE(std::any_of(versions.begin(), versions.end(),
                                    [](const PageVersion &v) { return v.content == QStringLiteral("text") && v.created; }));
        }
    }
}

// An error inside the bulk write leaves nothing of the call behind.
TEST_F(PageBulkTest, AFailedBulkWriteStoresNothing)
{
    const Story story = putStory(QString());
    const Page first = putPage(story.id, {.title = QStringLiteral("first")});
    const Page second = putPage(story.id, {.title = QStringLiteral("second")});
    // The trigger makes SQLite abort the update of the second page, at a point where the first has
    // already been written. A TEMP trigger belongs to one connection, so it has to be created on
    // the one the store writes with.
    store().database().execute(QStringLiteral(
        R"(CREATE TEMP TRIGGER refuse_second BEFORE UPDATE ON "Page" WHEN NEW."title" = 'refused'
           BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
    Page a = incoming(first);
    a.title = QStringLiteral("changed");
    Page b = incoming(second);
    b.title = QStringLiteral("refused");
    EXPECT_THROW(awaitTask(pages->updateMany({a, b})), StoreError);
    store().database().execute(QStringLiteral("DROP TRIGGER refuse_second"));
    EXPECT_EQ(storedPage(first.id)->title, QStringLiteral("first"));
    // Versions are written in the same transaction as the pages, so none may remain either.
    EXPECT_TRUE(versionsOf(first.id).isEmpty());
}

// The push sends what waits in each status, live or in the recycle bin, of every type.
TEST_F(PageBulkTest, ThePushListsSelectTheUsersPagesByStatus)
{
    const QString s = putStory(QString()).id;
    // The seeds cover each sync status. Those marked synced or onDemand belong in no push list,
    // and the page in the bin marked updated shows that the sync status decides, not the page's
    // own status.
    const Page created = putPage(s, {.syncStatus = SyncItemStatus::created});
    const Page createdGroup = putGroup(s, {.syncStatus = SyncItemStatus::created});
    const Page updated = putPage(s, {.syncStatus = SyncItemStatus::updated});
    const Page updatedInBin = putPage(s, {.status = -1, .syncStatus = SyncItemStatus::updated});
    const Page deleted = putPage(s, {.status = -1, .syncStatus = SyncItemStatus::deleted});
    const Page synced = putPage(s, {.syncStatus = SyncItemStatus::synced});
    const Page onDemand = putPage(s, {.syncStatus = SyncItemStatus::onDemand});
    putPage(s, {.author = bob, .syncStatus = SyncItemStatus::created});
    putPage(s, {.author = bob, .status = -1, .syncStatus = SyncItemStatus::deleted});

    // Sorting both sides keeps the test from depending on the order of the push lists.
    auto sorted = [](QList<QString> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(sorted(idsOf(*awaitTask(pages->getCreatedListForSync(alice)).data)),
              sorted({created.id, createdGroup.id}));
    EXPECT_EQ(sorted(idsOf(*awaitTask(pages->getUpdatedListForSync(alice)).data)),
              sorted({updated.id, updatedInBin.id}));
    // This list holds bare ids, where the other two hold whole pages.
    EXPECT_EQ(*awaitTask(pages->getDeletedListForSync(alice)).data, QList<QString>{deleted.id});

    // A soft bulk deletion moves pages from the other lists to the deleted one.
    ASSERT_TRUE(awaitTask(pages->deleteMany({created.id, updated.id, synced.id, onDemand.id})).success);
    EXPECT_EQ(idsOf(*awaitTask(pages->getCreatedListForSync(alice)).data), QList<QString>{createdGroup.id});
    EXPECT_EQ(idsOf(*awaitTask(pages->getUpdatedListForSync(alice)).data), QList<QString>{updatedInBin.id});
    EXPECT_EQ(sorted(*awaitTask(pages->getDeletedListForSync(alice)).data),
              sorted({deleted.id, created.id, updated.id, synced.id, onDemand.id}));
    EXPECT_TRUE(awaitTask(pages->getDeletedListForSync(ObjectId::generate())).data->isEmpty());
}

} // namespace
