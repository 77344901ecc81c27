/*
 * These tests drive the page repository's search, recycle bin and recent-page calls against a
 * local store. The fixture's put helpers seed rows, awaitTask runs a repository call to its end,
 * and the returned ids, totals or the row read back are compared with the seeds. The seeds include
 * near misses such as groups, drafts, trashed rows and pages of bob, so a lost filter shows up as
 * an extra id. Where a test moves the clock, it does so after seeding, so a newly written time can
 * be told from a seeded one. The last fixture covers the calls that need a server when none
 * answers.
 */
#include "core/utils/helper.h"
#include "data/reposities/writing_tree_fixture.h"

#include <algorithm>

using namespace writingtree;

namespace {

// The two paged helpers check success with EXPECT and fall back to an empty result, so a failed
// call is reported and the test runs on. The two tree helpers dereference the data directly and so
// need a call that returns some.
class PageSearchTest : public WritingTreeTest {
protected:
    // The keyword is passed on untouched, so any trimming seen in a test is the repository's work.
    // The default limit of 100 is wide enough for the literal-match cases to arrive in one slice.
    DataListResult<Page> search(const QString &keyword, int offset = 0, int limit = 100, const QString &user = alice)
    {
        PageListParams params;
        params.userId = user;
        params.keyword = keyword;
        params.offset = offset;
        params.limit = limit;
        const DataResponse<DataListResult<Page>> response = awaitTask(pages->search(params));
        EXPECT_TRUE(response.success);
        return response.data.value_or(DataListResult<Page>{});
    }
    // The user is fixed to alice, so a trashed page of bob in the result means that the user
    // filter is lost.
    DataListResult<Page> recycleBin(int offset = 0, int limit = 10)
    {
        PageListParams params;
        params.userId = alice;
        params.offset = offset;
        params.limit = limit;
        const DataResponse<DataListResult<Page>> response = awaitTask(pages->getRestorePageList(params));
        EXPECT_TRUE(response.success);
        return response.data.value_or(DataListResult<Page>{});
    }
    QList<Page> childrenOf(const QString &parentId)
    {
        PageListParams params;
        params.parentId = parentId;
        return *awaitTask(pages->getListByParent(params)).data;
    }
    QList<Page> topLevelOf(const QString &storyId)
    {
        PageListParams params;
        params.storyId = storyId;
        return *awaitTask(pages->getListByStory(params)).data;
    }
};

// The keyword is matched literally: wildcard characters of SQL are plain text, case
// counts, and it never reaches the SQL itself.
TEST_F(PageSearchTest, SearchMatchesTheKeywordLiterally)
{
    const QString s = putStory(QString()).id;
    // This page has a small "moon" in its title, the next a capital one in its content. The two
    // keywords therefore test the case and both searched fields at once.
    const Page river = putPage(s, {.title = QStringLiteral("moon river"), .content = QStringLiteral("a song")});
    const Page bright = putPage(s, {.title = QStringLiteral("Night"), .content = QStringLiteral("The Moon is bright")});
    const Page percent = putPage(s, {.title = QStringLiteral("Progress"), .content = QStringLiteral("100% done")});
    const Page underscore = putPage(s, {.title = QStringLiteral("Code"), .content = QStringLiteral("snake_case name")});
    // This text is the trap for wildcards: as SQL patterns, a_c and a%c would both match "abc" and
    // "a-c", while as plain text neither occurs here.
    const Page plain = putPage(s, {.title = QStringLiteral("Letters"), .content = QStringLiteral("abc and a-c")});
    const Page chinese = putPage(s, {.title = QStringLiteral("日记"), .content = QStringLiteral("今天写作很顺利")});
    const Page quote = putPage(s, {.title = QStringLiteral("It's"), .content = QStringLiteral("x")});
    // Never found: a group, a draft, a trashed page, another user's page.
    putGroup(s, {.title = QStringLiteral("moon group")});
    putPage(s, {.title = QStringLiteral("moon draft"), .type = PageType::draft});
    putPage(s, {.title = QStringLiteral("moon trashed"), .status = -1});
    // This id is kept because the last check searches as bob, where the same keyword must find
    // this page and none of alice's.
    const Page bobs = putPage(s, {.title = QStringLiteral("moon of bob"), .author = bob});

    struct Case {
        QString keyword;
        // The order given here does not matter, as both sides are sorted before they are compared.
        QList<QString> found;
    };
    // The padded keyword finds the same page as the bare one, so outer white space is trimmed
    // first, but the blank inside "写 作" stays and prevents a match. A keyword with nothing left
    // after trimming finds no page instead of every page.
    const QList<Case> cases = {
        {QStringLiteral("moon"), {river.id}},
        {QStringLiteral("Moon"), {bright.id}},
        {QStringLiteral("  moon \n"), {river.id}},
        {QStringLiteral("MOON"), {}},
        {QStringLiteral("%"), {percent.id}},
        {QStringLiteral("_"), {underscore.id}},
        {QStringLiteral("a_c"), {}},
        {QStringLiteral("a%c"), {}},
        {QStringLiteral("a-c"), {plain.id}},
        {QStringLiteral("写作"), {chinese.id}},
        {QStringLiteral("日记"), {chinese.id}},
        {QStringLiteral("写 作"), {}},
        {QStringLiteral("'"), {quote.id}},
        {QStringLiteral("' OR 1=1 --"), {}},
        {QString(), {}},
        {QStringLiteral("   "), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        const DataListResult<Page> result = search(c.keyword);
        QList<QString> found = idsOf(result.items);
        std::sort(found.begin(), found.end());
        QList<QString> expected = c.found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
        // The total can be compared with the list size only because no case has more matches than
        // the limit.
        EXPECT_EQ(result.total, expected.size());
    }
    EXPECT_EQ(idsOf(search(QStringLiteral("moon"), 0, 100, bob).items), QList<QString>{bobs.id});
}

// Slices must be cut from one fixed order, or a page could appear twice or be missed between two
// calls. That order follows the hash of the page id, not the time or order of creation.
TEST_F(PageSearchTest, SearchPagesThroughAllMatchesInStoreKeyOrder)
{
    const QString s = putStory(QString()).id;
    QList<QString> matching;
    // 130 matches exceed the limit of 100, so reading them all takes a second slice.
    for (int i = 0; i < 130; ++i)
        matching.append(putPage(s, {.title = QStringLiteral("Page %1").arg(i),
                                    .content = QStringLiteral("… the needle %1 …").arg(i)})
                            .id);
    // Without the keyword filter, these pages would raise the total from 130 to 150.
    for (int i = 0; i < 20; ++i)
        putPage(s, {.content = QStringLiteral("hay")});
    // The expected order is rebuilt with the same hash the store uses, so changing the hash or the
    // key means changing both sides.
    std::sort(matching.begin(), matching.end(),
              [](const QString &a, const QString &b) { return Helper::fastHash(a) < Helper::fastHash(b); });

    struct Case {
        int offset;
        int limit;
        // The expected slice as a start and a length within the sorted ids.
        qsizetype first;
        qsizetype count;
    };
    // At offset 100 only 130 - 100 = 30 matches are left, although 100 are asked for. Offset 130
    // is exactly the end and 500 lies far beyond it; both give no items, while the total stays
    // 130.
    const QList<Case> cases = {{0, 100, 0, 100}, {100, 100, 100, 30}, {125, 3, 125, 3}, {130, 100, 0, 0}, {500, 10, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("offset %1 limit %2").arg(c.offset).arg(c.limit).toStdString());
        const DataListResult<Page> result = search(QStringLiteral("needle"), c.offset, c.limit);
        EXPECT_EQ(result.total, 130);
        EXPECT_EQ(idsOf(result.items), matching.mid(c.first, c.count));
    }
    // Whole records come back.
    const Page first = search(QStringLiteral("needle"), 0, 1).items.first();
    EXPECT_EQ(first, *storedPage(matching.first()));
}

// --- recycle bin ---

TEST_F(PageSearchTest, TheRecycleBinListsOwnTrashedPagesMostRecentlyDeletedFirst)
{
    const Story story = putStory(QString(), {.title = QStringLiteral("Kept story")});
    // No story is stored under this id, so the trashed page below refers to a story that cannot be
    // looked up.
    const QString goneStory = ObjectId::generate();
    // The seeding order is older, newest, orphan, which differs from the expected order by age: 2,
    // 5 and 10 minutes.
    const Page older = putPage(story.id, {.title = QStringLiteral("older"), .status = -1, .updated = minutesAgo(10)});
    const Page newest = putPage(story.id, {.title = QStringLiteral("newest"), .status = -1, .updated = minutesAgo(2)});
    const Page orphan = putPage(goneStory, {.title = QStringLiteral("orphan"), .status = -1, .updated = minutesAgo(5)});
    // These three rows are more recent than every expected page, so a group, a live page or a page
    // of bob that slipped through would come first.
    putGroup(story.id, {.status = -1, .updated = minutesAgo(1)});
    putPage(story.id, {.updated = minutesAgo(1)});
    putPage(story.id, {.author = bob, .status = -1, .updated = minutesAgo(1)});

    const DataListResult<Page> all = recycleBin();
    EXPECT_EQ(all.total, 3);
    // This has to be an ASSERT, because the lines below index into the items.
    ASSERT_EQ(idsOf(all.items), (QList<QString>{newest.id, orphan.id, older.id}));
    // The page's story is the stored story, so the bin can show its title; a story that
    // is not stored stays a placeholder.
    EXPECT_EQ(*all.items[0].story, *storedStory(story.id));
    EXPECT_EQ(all.items[0].story->title, QStringLiteral("Kept story"));
    EXPECT_EQ(all.items[1].story->id, goneStory);
    EXPECT_EQ(all.items[1].story->title, QString());

    // Skipping one of the three and taking one gives the middle page. The total still counts the
    // whole bin, and an offset equal to the total gives an empty list.
    const DataListResult<Page> slice = recycleBin(1, 1);
    EXPECT_EQ(slice.total, 3);
    EXPECT_EQ(idsOf(slice.items), QList<QString>{orphan.id});
    EXPECT_TRUE(recycleBin(3, 10).items.isEmpty());
}

// A restored page must end up with the sync status updated even if it was waiting as deleted,
// since the push lists pick pages by that status.
TEST_F(PageSearchTest, RestoreBringsThePageBackAsUpdated)
{
    const Story story = putStory(QString());
    const Page neverSynced =
        putPage(story.id, {.status = -1, .syncStatus = SyncItemStatus::deleted, .updated = minutesAgo(5)});
    clock->advanceMs(1000);
    // The counter starts after the seeding, so the single commit it sees is the restore's own.
    CommitCounter counter(store());
    EXPECT_TRUE(awaitTask(pages->restore(neverSynced.id)).success);
    EXPECT_EQ(counter.commits(), 1);
    const Page restored = *storedPage(neverSynced.id);
    EXPECT_EQ(restored.status, 0);
    EXPECT_EQ(restored.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(restored.updated, now());

    // An unknown id gives success false with no failure attached, so a caller must test failure
    // before reading its message.
    const DataResponse<bool> missing = awaitTask(pages->restore(ObjectId::generate()));
    EXPECT_FALSE(missing.success);
    EXPECT_FALSE(missing.failure);
}

// A child page restored out of a deleted group would be in no list of the tree: its group
// comes back with it, and the group's other children stay in the bin.
TEST_F(PageSearchTest, RestoringAChildOfATrashedGroupRestoresTheGroup)
{
    const Story story = putStory(QString());
    const Page group = putGroup(story.id);
    const Page child1 = putPage(story.id, {.parent = group.id});
    const Page child2 = putPage(story.id, {.parent = group.id});
    // Deleting the group takes its children along: child2 is still in the bin at the end without
    // having been deleted itself.
    ASSERT_TRUE(awaitTask(pages->delete_(group.id, true)).success);
    ASSERT_TRUE(topLevelOf(story.id).isEmpty());

    // Without this step the restored group's time could equal the one from its deletion, and the
    // check against now() would prove nothing.
    clock->advanceMs(1000);
    ASSERT_TRUE(awaitTask(pages->restore(child1.id)).success);
    const Page restoredGroup = *storedPage(group.id);
    EXPECT_EQ(restoredGroup.status, 0);
    EXPECT_EQ(restoredGroup.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(restoredGroup.updated, now());
    EXPECT_EQ(idsOf(topLevelOf(story.id)), QList<QString>{group.id});
    // The child list leaves out trashed pages, so child2 is read straight from the store below to
    // show that it is still there and still in the bin.
    EXPECT_EQ(idsOf(childrenOf(group.id)), QList<QString>{child1.id});
    EXPECT_EQ(storedPage(child2.id)->status, -1);

    // A live group is left as it is.
    const Page liveGroup = putGroup(story.id);
    const Page trashedChild = putPage(story.id, {.status = -1, .parent = liveGroup.id});
    // With the clock moved on, a needless rewrite of the live group could be seen in its updated
    // time.
    clock->advanceMs(1000);
    ASSERT_TRUE(awaitTask(pages->restore(trashedChild.id)).success);
    expectUntouched(storedPage(liveGroup.id), liveGroup);
    // A top-level page and a page whose group is gone come back alone.
    const Page orphan = putPage(story.id, {.status = -1, .parent = ObjectId::generate()});
    EXPECT_TRUE(awaitTask(pages->restore(orphan.id)).success);
    EXPECT_EQ(storedPage(orphan.id)->status, 0);
}

// Emptying the bin removes the rows themselves, so the lookups below find nothing, where a soft
// deletion would leave a row with status -1.
TEST_F(PageSearchTest, EmptyingTheRecycleBinRemovesTheUsersTrashedPagesAndGroups)
{
    const Story story = putStory(QString());
    const Page trashed = putPage(story.id, {.status = -1});
    const Page trashedGroup = putGroup(story.id, {.status = -1});
    const Page live = putPage(story.id);
    const Page bobs = putPage(story.id, {.author = bob, .status = -1});
    putVersion(trashed.id, minutesAgo(3));

    CommitCounter counter(store());
    EXPECT_TRUE(awaitTask(pages->clearRestorePageList(alice)).success);
    EXPECT_EQ(counter.commits(), 1);
    EXPECT_FALSE(storedPage(trashed.id));
    EXPECT_FALSE(storedPage(trashedGroup.id));
    EXPECT_TRUE(storedPage(live.id));
    EXPECT_TRUE(storedPage(bobs.id));
    // Only the page rows go; the version taken of the trashed page outlives it.
    EXPECT_EQ(versionsOf(trashed.id).size(), 1);

    // The bin is empty by now, and having nothing to remove still counts as success.
    EXPECT_TRUE(awaitTask(pages->clearRestorePageList(alice)).success);
}

// --- recent pages ---

TEST_F(PageSearchTest, RecentPagesAreTheTenMostRecentlyUpdatedOwnPages)
{
    const QString s = putStory(QString()).id;
    QList<QString> byRecency;
    // The ages run from 100 minutes for p0 down to 89 for p11. Prepending puts p11 first, so a cut
    // after ten leaves out p1 and p0.
    for (int i = 0; i < 12; ++i)
        byRecency.prepend(putPage(s, {.title = QStringLiteral("p%1").arg(i), .updated = minutesAgo(100 - i)}).id);
    // These four rows are newer than all twelve pages, so a group, a trashed page, an external
    // link or a page of bob let through would take the first place.
    putGroup(s, {.updated = minutesAgo(0)});
    putPage(s, {.status = -1, .updated = minutesAgo(0)});
    putPage(s, {.type = PageType::externalLink, .updated = minutesAgo(0)});
    putPage(s, {.author = bob, .updated = minutesAgo(0)});

    const DataResponse<QList<Page>> list = awaitTask(pages->getUserRecentPageList(alice));
    EXPECT_TRUE(list.success);
    EXPECT_EQ(idsOf(*list.data), byRecency.mid(0, PageReposityImpl::recentPageCount));
    const DataResponse<Page> recent = awaitTask(pages->getUserRecentPage(alice));
    EXPECT_TRUE(recent.success);
    EXPECT_EQ(recent.data->id, byRecency.first());

    const QString nobody = ObjectId::generate();
    const DataResponse<QList<Page>> none = awaitTask(pages->getUserRecentPageList(nobody));
    EXPECT_TRUE(none.success);
    EXPECT_TRUE(none.data->isEmpty());
    // A user without pages gets success with no data, so success alone does not allow reading the
    // page.
    const DataResponse<Page> noRecent = awaitTask(pages->getUserRecentPage(nobody));
    EXPECT_TRUE(noRecent.success);
    EXPECT_FALSE(noRecent.data);
}

} // namespace

namespace {

// The fixture's page client points at a closed local port.
class PageServerFallbackTest : public WritingTreeTest {};

// With no server to reach, the story list answers with an empty slice marked successful, so its
// caller cannot tell this from a story without pages. fetchPage and the upload of a stored page
// let HttpError through instead.
TEST_F(PageServerFallbackTest, WithoutAServerOnlyTheStoryPageListAnswers)
{
    PageListParams params;
    params.storyId = ObjectId::generate();
    params.limit = 10;
    const DataResponse<DataListResult<Page>> slice = awaitTask(pages->getListByStorySync(params));
    EXPECT_TRUE(slice.success);
    EXPECT_TRUE(slice.data->items.isEmpty());
    EXPECT_EQ(slice.data->total, 0);

    // A page that is not stored is not uploaded at all.
    const DataResponse<Page> upload = awaitTask(pages->syncLocal(ObjectId::generate()));
    EXPECT_FALSE(upload.success);
    EXPECT_FALSE(upload.data);

    EXPECT_THROW(awaitTask(pages->fetchPage(ObjectId::generate())), HttpError);
    // The page has to be in the store first; only then does syncLocal get as far as the request
    // that fails.
    const Page stored = putPage(putStory(QString()).id);
    EXPECT_THROW(awaitTask(pages->syncLocal(stored.id)), HttpError);
}

} // namespace
