/*
 * These tests drive the page repository `pages` against a real store: create, update, versions,
 * deletes, lists, export and the texts kept for sync. Each test seeds rows with the fixture's put
 * helpers, which bypass the repository, calls one repository method through `awaitTask`, and then
 * checks both the returned response and the row read back with `storedPage` or `versionsOf`. Time
 * comes from the fixture's `clock`, so times are compared exactly with `now()`, and version ages
 * are set to the millisecond. Where atomicity matters, a `CommitCounter` opened after the seeding
 * counts the transactions the call makes.
 */
#include "data/reposities/writing_tree_fixture.h"

using namespace writingtree;

namespace {

// Adds nothing to the shared fixture and only gives these tests their own suite name. It stays
// usable after the unnamed namespace closes, because the names in it remain visible in the
// enclosing scope of the same source file.
class PageReposityTest : public WritingTreeTest {};

// --- create ---

TEST_F(PageReposityTest, CreateTrimsTheTitleSetsTheTimesAndKeepsAGivenId)
{
    // The 250 ms are deliberate: the equality checks against now() would fail if the times were
    // cut to whole seconds on the way to the store and back.
    clock->set(DateTime::local(2024, 6, 2, 8, 15, 30, 250));
    Page fresh;
    fresh.title = QStringLiteral("  Chapter one ");
    fresh.order = 5;
    // The caller's own dates lie far from the clock's, so finding now() in both fields shows that
    // create overwrites them instead of filling gaps.
    fresh.created = DateTime::local(2001, 1, 1);
    fresh.updated = DateTime::local(2001, 1, 2);
    const DataResponse<Page> created = awaitTask(pages->create(fresh));
    ASSERT_TRUE(created.success);
    ASSERT_TRUE(created.data);
    EXPECT_TRUE(ObjectId::isValid(created.data->id));
    EXPECT_EQ(created.data->title, QStringLiteral("Chapter one"));
    EXPECT_EQ(created.data->order, 5);
    EXPECT_EQ(created.data->created, now());
    EXPECT_EQ(created.data->updated, now());
    EXPECT_EQ(created.data->syncStatus, SyncItemStatus::created);
    const std::optional<Page> stored = storedPage(created.data->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, QStringLiteral("Chapter one"));
    EXPECT_EQ(stored->created, now());

    // A given id must survive creation, unlike the dates above: other rows may already refer to
    // it, so a new one here would break those references.
    Page withId;
    withId.id = QStringLiteral("0123456789abcdef01234567");
    EXPECT_EQ(awaitTask(pages->create(withId)).data->id, withId.id);
    EXPECT_TRUE(storedPage(withId.id));
}

// The order of a placed page counts the story's live top-level pages only, and the same
// count serves a child page.
TEST_F(PageReposityTest, CreateWithOrderMinusOneCountsTheLiveTopLevelPagesOfTheStory)
{
    // Of the pages seeded below, three count: the group, the live page whose parent is an empty
    // string, and the blank-parent page once it is restored. The children, the trashed page and
    // the page of the other story are left out, so the next free order is 3.
    const Story story = putStory(QString());
    const Story elsewhere = putStory(QString());
    const Page group = putGroup(story.id);
    putPage(story.id, {.parent = group.id});
    putPage(story.id, {.parent = group.id});
    putPage(story.id, {.parent = group.id});
    putPage(story.id, {.status = -1});
    putPage(story.id, {.parent = QString()});
    putPage(elsewhere.id);
    // Top-level pages store their missing parent either absent or as "".
    Page blankParent = putPage(story.id, {.status = -1});
    // The page is seeded as trashed and brought to life in the same direct write that gives it the
    // empty parent, so the count only ever sees it in its final form.
    blankParent.status = 0;
    blankParent.parent = PageModel::placeholder(QString());
    store().writeTxn([&] { store().pages().put(blankParent); });

    struct Case {
        const char *name;
        QString parent;
        int expected;
    };
    const QList<Case> cases = {
        {"top-level page", QString(), 3},
        {"child page under the group", group.id, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No order is set here, which leaves the choice to create; the first test shows that an
        // explicit order such as 5 is kept.
        Page page;
        page.story = StoryModel::placeholder(story.id);
        if (!c.parent.isEmpty())
            page.parent = PageModel::placeholder(c.parent);
        const DataResponse<Page> created = awaitTask(pages->create(page));
        EXPECT_EQ(created.data->order, c.expected);
        // Removed again, so that both cases count the same tree.
        store().writeTxn([&] { store().pages().deleteById(created.data->id); });
    }
    // Without a story there are no siblings to count, so the order falls back to 0 and creation
    // still goes through.
    Page noStory;
    EXPECT_EQ(awaitTask(pages->create(noStory)).data->order, 0);
}

// --- update ---

TEST_F(PageReposityTest, UpdateRewritesTheTextAndKeepsEveryOtherStoredField)
{
    const Story story = putStory(QString());
    const Page group = putGroup(story.id);
    const Page seeded = putPage(story.id, {.title = QStringLiteral("Old"), .order = 4, .parent = group.id});
    // Moves now() on after the seeding, so the updated time checked below has to come from the
    // update itself.
    clock->advanceMs(5000);

    Page edit = seeded;
    edit.title = QStringLiteral("  New title  ");
    edit.content = QStringLiteral("New text");
    edit.status = 0;
    // From here on the edit carries values that must not reach the row. Update takes the title,
    // the text and the sync status from its argument and reads the rest from the store, so a stale
    // copy held by an editor cannot undo a move or a reorder.
    edit.order = 99;
    edit.cover = QStringLiteral("other.png");
    edit.parent.reset();
    edit.story = StoryModel::placeholder(QStringLiteral("ffffffffffffffffffffffff"));
    edit.created = DateTime::local(2000, 1, 1);
    edit.syncStatus = SyncItemStatus::updated;
    const DataResponse<bool> response = awaitTask(pages->update(edit, 1000));
    EXPECT_TRUE(response.success);
    // The data is optional, so this checks that the response carries no value, not that it carries
    // false.
    EXPECT_FALSE(response.data);

    const Page stored = *storedPage(seeded.id);
    EXPECT_EQ(stored.title, QStringLiteral("New title"));
    EXPECT_EQ(stored.content, QStringLiteral("New text"));
    EXPECT_EQ(stored.updated, now());
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(stored.order, 4);
    // Cover, description and page view were not set in this test; they come from the seeding
    // helper and stand for fields an edit does not own.
    EXPECT_EQ(stored.cover, QStringLiteral("cover.png"));
    EXPECT_EQ(stored.description, QStringLiteral("kept as stored"));
    EXPECT_EQ(stored.pageView, 7);
    EXPECT_EQ(stored.parent->id, group.id);
    EXPECT_EQ(stored.story->id, story.id);
    EXPECT_EQ(stored.created, seeded.created);
}

TEST_F(PageReposityTest, UpdateKeepsCreatedForAPageTheServerHasNotSeen)
{
    // One row of the decision table: the status in the store, the status the caller passes, and
    // the status the row must end with.
    struct Case {
        SyncItemStatus stored;
        SyncItemStatus given;
        SyncItemStatus expected;
    };
    // Only a stored `created` resists the given status, even when the caller says `synced`. Every
    // other stored status in the table is replaced, so a page stored as deleted and saved as
    // updated becomes updated.
    const QList<Case> cases = {
        {SyncItemStatus::created, SyncItemStatus::updated, SyncItemStatus::created},
        {SyncItemStatus::created, SyncItemStatus::synced, SyncItemStatus::created},
        {SyncItemStatus::synced, SyncItemStatus::updated, SyncItemStatus::updated},
        {SyncItemStatus::updated, SyncItemStatus::synced, SyncItemStatus::synced},
        {SyncItemStatus::deleted, SyncItemStatus::updated, SyncItemStatus::updated},
        {SyncItemStatus::onDemand, SyncItemStatus::synced, SyncItemStatus::synced},
    };
    const Story story = putStory(QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.stored).toStdString() + " <- " + enumName(c.given).toStdString());
        Page page = putPage(story.id, {.syncStatus = c.stored});
        page.syncStatus = c.given;
        EXPECT_TRUE(awaitTask(pages->update(page)).success);
        EXPECT_EQ(storedPage(page.id)->syncStatus, c.expected);
    }
}

TEST_F(PageReposityTest, UpdatingAPageThatIsNotStoredWritesNothing)
{
    // An update never inserts. The id is well formed but unknown, so the missing row is the only
    // reason for the refusal.
    Page ghost;
    ghost.id = ObjectId::generate();
    ghost.content = QStringLiteral("text");
    const DataResponse<bool> response = awaitTask(pages->update(ghost));
    EXPECT_FALSE(response.success);
    // An unknown page gives success false with no failure attached, which lets callers tell
    // "nothing there" from an error. The version check matters as well, since a version without
    // its page would be left behind.
    EXPECT_FALSE(response.failure);
    EXPECT_FALSE(storedPage(ghost.id));
    EXPECT_TRUE(versionsOf(ghost.id).isEmpty());
}

// --- versions ---

// The newest version's age at the moment of the update decides, to the millisecond.
TEST_F(PageReposityTest, AVersionIsTakenWhenTheNewestIsAtLeastOneIntervalOld)
{
    struct Case {
        const char *name;
        QString content;
        // The age is counted back from now(), so a negative value puts the newest version in the
        // future.
        std::optional<qint64> newestAgeMs; // none: the page has no version yet
        // Passed on to update as it is; an empty value selects the repository's default, which the
        // table pins at 60,000 ms.
        std::optional<qint64> interval;
        bool expectVersion;
    };
    // The rule is age >= interval, and empty text never makes a version. An age of 30,000 against
    // 30,000 passes, 29,999 does not, 0 against 0 passes, and -5,000 against 1,000 does not. The
    // longest interval lies only 55,807 below the signed 64-bit limit, so adding it to a
    // present-day time in milliseconds would overflow; comparing it with the age does not.
    const QList<Case> cases = {
        {"empty content, no version", QString(), std::nullopt, 1000, false},
        {"empty content, old version", QString(), 3'600'000, 1000, false},
        {"one character, no version", QStringLiteral("x"), std::nullopt, 1000, true},
        {"blanks count as content", QStringLiteral("  \n"), std::nullopt, 1000, true},
        {"exactly the interval", QStringLiteral("text"), 30'000, 30'000, true},
        {"one millisecond short", QStringLiteral("text"), 29'999, 30'000, false},
        {"default interval reached", QStringLiteral("text"), 60'000, std::nullopt, true},
        {"default interval one short", QStringLiteral("text"), 59'999, std::nullopt, false},
        {"newest version from the future", QStringLiteral("text"), -5'000, 1000, false},
        {"zero interval", QStringLiteral("text"), 0, 0, true},
        // Intervals beyond 32 bits: a month, and the longest a 64-bit count holds.
        {"a month not yet over", QStringLiteral("text"), 2'591'999'999, 2'592'000'000, false},
        {"a month over", QStringLiteral("text"), 2'592'000'000, 2'592'000'000, true},
        {"the longest interval, no version", QStringLiteral("text"), std::nullopt, 9'223'372'036'854'720'000, true},
        {"the longest interval, a year-old version", QStringLiteral("text"), 31'536'000'000, 9'223'372'036'854'720'000,
         false},
    };
    const Story story = putStory(QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page page = putPage(story.id, {.title = QStringLiteral("Title")});
        QList<QString> seeded;
        if (c.newestAgeMs) {
            // A second version, 500 seconds older, is a decoy. In the "one millisecond short" case
            // it is 529,999 ms old and would satisfy the 30,000 ms interval, so the case passes
            // only if the newest version alone is consulted.
            seeded.append(putVersion(page.id, now().addMilliseconds(-*c.newestAgeMs - 500'000)).id);
            seeded.append(putVersion(page.id, now().addMilliseconds(-*c.newestAgeMs)).id);
        }
        page.title = QStringLiteral(" Title now ");
        page.content = c.content;
        ASSERT_TRUE(awaitTask(pages->update(page, c.interval)).success);
        QList<PageVersion> added = versionsOf(page.id);
        // Removes the seeded versions by id, so what remains is exactly what this update added,
        // whatever its time.
        added.removeIf([&](const PageVersion &v) { return seeded.contains(v.id); });
        ASSERT_EQ(added.size(), c.expectVersion ? 1 : 0);
        if (c.expectVersion) {
            const PageVersion &newest = added.first();
            EXPECT_TRUE(ObjectId::isValid(newest.id));
            EXPECT_EQ(newest.pageId, page.id);
            // The version gets the trimmed title, the same form the page row stores, while the
            // text is kept unchanged, blanks included.
            EXPECT_EQ(newest.title, QStringLiteral("Title now"));
            EXPECT_EQ(newest.content, c.content);
            EXPECT_EQ(newest.created, now());
            EXPECT_EQ(newest.updated, now());
        }
    }
}

// From 50 versions on, exactly the oldest one goes before a new one is added.
TEST_F(PageReposityTest, AtFiftyVersionsTheOldestMakesRoom)
{
    struct Case {
        int seeded;
        int expected;
    };
    // With 49 there is room and nothing goes. With 50 one goes and one comes, which leaves 50.
    // With 53 also only one goes, so an overfull list stays at 53 and is not cut down to the cap.
    const QList<Case> cases = {{49, 50}, {50, 50}, {53, 53}};
    const Story story = putStory(QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seeded);
        Page page = putPage(story.id);
        QList<QString> seededIds;
        // The ages fall from 500 minutes, so the first id belongs to the oldest version. Even with
        // 53 versions the newest is 448 minutes old, well past the default interval, so each
        // update below is due a new version.
        for (int i = 0; i < c.seeded; ++i)
            seededIds.append(putVersion(page.id, minutesAgo(500 - i)).id);
        page.content = QStringLiteral("newest");
        ASSERT_TRUE(awaitTask(pages->update(page)).success);
        const QList<PageVersion> versions = versionsOf(page.id);
        ASSERT_EQ(versions.size(), c.expected);
        EXPECT_EQ(versions.last().content, QStringLiteral("newest"));
        const QList<QString> kept = idsOf(versions);
        // The oldest version survives only when the page started below the cap. The second oldest
        // must survive in all three cases, which rules out removing more than one.
        EXPECT_EQ(kept.contains(seededIds.first()), c.seeded < PageReposityImpl::maxVersions);
        EXPECT_TRUE(kept.contains(seededIds[1]));
    }
}

// The version is part of the save: a failed version write leaves the page unsaved too.
TEST_F(PageReposityTest, ThePageAndItsVersionAreWrittenInOneTransaction)
{
    const Story story = putStory(QString());
    Page page = putPage(story.id);
    page.content = QStringLiteral("saved with a version");
    {
        // The counter lives in its own block so that it covers this one update and not the failing
        // one further down.
        CommitCounter counter(store());
        ASSERT_TRUE(awaitTask(pages->update(page)).success);
        // One commit for two writes, the page row and its version, shows that they share a
        // transaction.
        EXPECT_EQ(counter.commits(), 1);
    }
    EXPECT_EQ(versionsOf(page.id).size(), 1);

    // A trigger makes the version insert fail inside the transaction.
    store().database().execute(QStringLiteral(
        R"(CREATE TEMP TRIGGER no_versions BEFORE INSERT ON "PageVersion" BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
    // Two minutes pass the default interval of one minute. Without this step no version would be
    // due, the trigger would not fire, and the save would simply succeed.
    clock->advanceMs(120'000);
    page.content = QStringLiteral("lost together");
    // A failing store reaches the caller as an exception out of the awaited task, not as a
    // response with success false.
    EXPECT_THROW(awaitTask(pages->update(page)), StoreError);
    // The earlier text is still there, so the page write was rolled back together with the refused
    // version.
    EXPECT_EQ(storedPage(page.id)->content, QStringLiteral("saved with a version"));
    // A TEMP trigger lasts as long as its database connection, so it is dropped explicitly to let
    // version inserts work again.
    store().database().execute(QStringLiteral("DROP TRIGGER no_versions"));
}

TEST_F(PageReposityTest, TheVersionListIsNewestFirst)
{
    // The versions are seeded as middle, newest, oldest, so neither insertion order nor its
    // reverse gives the expected list. The other page's version, two minutes old, would land
    // between them if the page filter were missing.
    const Story story = putStory(QString());
    const Page page = putPage(story.id);
    const Page other = putPage(story.id);
    const PageVersion middle = putVersion(page.id, minutesAgo(20));
    const PageVersion newest = putVersion(page.id, minutesAgo(1));
    const PageVersion oldest = putVersion(page.id, minutesAgo(300));
    putVersion(other.id, minutesAgo(2));

    const DataResponse<QList<PageVersion>> list = awaitTask(pages->getVersionList(page.id));
    EXPECT_TRUE(list.success);
    EXPECT_EQ(idsOf(*list.data), (QList<QString>{newest.id, middle.id, oldest.id}));
    EXPECT_EQ(list.data->first(), newest);

    // A page without versions is a success with an empty list, not an error.
    const DataResponse<QList<PageVersion>> none = awaitTask(pages->getVersionList(putPage(story.id).id));
    EXPECT_TRUE(none.success);
    EXPECT_TRUE(none.data->isEmpty());
}

// A text kept on purpose (one the editor did not take) is a version at once, whatever
// the interval; the same text twice in a row is kept once, and the cap still holds.
TEST_F(PageReposityTest, AnAddedVersionIsKeptAtOnceOnceAndWithinTheCap)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Mine"), .content = QStringLiteral("mine")});
    // The newest version is already the page's current text, so the next call differs from it in
    // both title and text.
    putVersion(page.id, minutesAgo(1), QStringLiteral("mine"));

    ASSERT_TRUE(awaitTask(pages->addVersion(page.id, QStringLiteral(" Theirs "), QStringLiteral("theirs"))).success);
    QList<PageVersion> versions = versionsOf(page.id);
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions.last().title, QStringLiteral("Theirs"));
    EXPECT_EQ(versions.last().content, QStringLiteral("theirs"));
    EXPECT_EQ(storedPage(page.id)->content, QStringLiteral("mine")) << "the page itself is not touched";

    // Moves the clock so that the repeat below is recognised by its title and text, not by an
    // equal time.
    clock->advanceMs(1000);
    // Titles are compared after trimming: "Theirs" equals the stored form of " Theirs ". A skipped
    // repeat still reports success, because the text the caller wants kept is kept.
    EXPECT_TRUE(awaitTask(pages->addVersion(page.id, QStringLiteral("Theirs"), QStringLiteral("theirs"))).success);
    // An empty text has nothing to save except its title, and " Mine" trims to the title the page
    // already has, so nothing would be lost by skipping it.
    EXPECT_TRUE(awaitTask(pages->addVersion(page.id, QStringLiteral(" Mine"), QString())).success);
    EXPECT_EQ(versionsOf(page.id).size(), 2) << "a repeat and an empty text of the page's title add nothing";
    // An empty text under another title keeps that title.
    EXPECT_TRUE(awaitTask(pages->addVersion(page.id, QStringLiteral("Their title"), QString())).success);
    ASSERT_EQ(versionsOf(page.id).size(), 3);
    EXPECT_EQ(versionsOf(page.id).last().title, QStringLiteral("Their title"));
    EXPECT_EQ(versionsOf(page.id).last().content, QString());
    // A version needs a stored page; for an unknown id the call reports no success.
    EXPECT_FALSE(awaitTask(pages->addVersion(ObjectId::generate(), QStringLiteral("T"), QStringLiteral("x"))).success);

    // Three versions exist, so 47 more fill the page up to the cap of 50. Their ages run from 397
    // to 351 minutes, all older than the three above, which makes the 397-minute one the first to
    // go.
    for (int i = 3; i < PageReposityImpl::maxVersions; ++i)
        putVersion(page.id, minutesAgo(400 - i));
    const QString oldest = versionsOf(page.id).first().id;
    ASSERT_TRUE(awaitTask(pages->addVersion(page.id, QStringLiteral("Again"), QStringLiteral("once more"))).success);
    versions = versionsOf(page.id);
    EXPECT_EQ(versions.size(), PageReposityImpl::maxVersions);
    EXPECT_FALSE(idsOf(versions).contains(oldest));
}

// --- delete ---

TEST_F(PageReposityTest, DeletingAGroupTakesItsDirectChildrenAlong)
{
    // Both modes run through the same layout with freshly seeded pages. Children are found by
    // their parent id alone: the trashed child and the child that belongs to another story go
    // along, while the grandchild stays because the cascade is one level deep.
    const Story story = putStory(QString());
    const Story elsewhere = putStory(QString());
    for (const bool soft : {true, false}) {
        SCOPED_TRACE(soft ? "soft" : "hard");
        // The group is marked as not yet known to the server, and a soft delete must still keep
        // its row instead of dropping it.
        const Page group = putGroup(story.id, {.syncStatus = SyncItemStatus::created});
        const Page child = putPage(story.id, {.parent = group.id});
        const Page trashedChild = putPage(story.id, {.status = -1, .parent = group.id});
        const Page movedChild = putPage(elsewhere.id, {.parent = group.id});
        const Page grandchild = putPage(story.id, {.parent = child.id});
        const Page sibling = putPage(story.id);
        putVersion(group.id, minutesAgo(3));
        clock->advanceMs(1000);

        // Opened after the seeding, so the pages and the version put above do not count.
        CommitCounter counter(store());
        const DataResponse<bool> response = awaitTask(pages->delete_(group.id, soft));
        EXPECT_TRUE(response.success);
        EXPECT_EQ(counter.commits(), 2); // the group, then its children
        for (const Page &deleted : {group, child, trashedChild, movedChild}) {
            if (soft)
                expectSoftDeleted(storedPage(deleted.id));
            else
                EXPECT_FALSE(storedPage(deleted.id));
        }
        expectUntouched(storedPage(grandchild.id), grandchild);
        expectUntouched(storedPage(sibling.id), sibling);
        // Versions outlive their page in both modes, even when the page row itself is gone.
        EXPECT_EQ(versionsOf(group.id).size(), 1);
    }
}

TEST_F(PageReposityTest, DeleteOutcomes)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id);
    const QString missing = ObjectId::generate();
    // Children that point at a page that is not stored stay alone when it is deleted.
    const Page orphan = putPage(story.id, {.parent = missing});
    struct Case {
        const char *name;
        QString id;
        bool soft;
        bool success;
    };
    // An empty id means there is nothing to delete and counts as success. An id that is not stored
    // gives success false without a failure, the same shape as an update of an unknown page.
    const QList<Case> cases = {
        {"empty id, soft", QString(), true, true},
        {"empty id, hard", QString(), false, true},
        {"not stored, soft", missing, true, false},
        {"not stored, hard", missing, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DataResponse<bool> response = awaitTask(pages->delete_(c.id, c.soft));
        EXPECT_EQ(response.success, c.success);
        EXPECT_FALSE(response.failure);
        expectUntouched(storedPage(page.id), page);
        expectUntouched(storedPage(orphan.id), orphan);
    }
}

// --- tree lists ---

TEST_F(PageReposityTest, TheStoryListHoldsLiveTopLevelPagesByOrder)
{
    const Story story = putStory(QString());
    const Page third = putPage(story.id, {.order = 2});
    const Page group = putGroup(story.id, {.order = 0});
    const Page second = putPage(story.id, {.order = 1});
    // This trashed page, the child and the page of another story all have order 0, so any one that
    // slipped through the filter would show up near the front of the list.
    putPage(story.id, {.status = -1, .order = 0});
    putPage(story.id, {.order = 0, .parent = group.id});
    putPage(putStory(QString()).id, {.order = 0});

    PageListParams params;
    params.storyId = story.id;
    // Offset and limit are set but have no effect on this list: with 2 and 1 applied only the
    // third page would come back, yet all three are expected.
    params.offset = 2;
    params.limit = 1;
    const DataResponse<QList<Page>> list = awaitTask(pages->getListByStory(params));
    EXPECT_TRUE(list.success);
    EXPECT_EQ(idsOf(*list.data), (QList<QString>{group.id, second.id, third.id}));
    // References come back as id-only placeholders.
    EXPECT_EQ(list.data->first().story->id, story.id);
    EXPECT_EQ(list.data->first().story->title, QString());
    // A top-level page comes back with a parent placeholder whose id is empty, so a reader has to
    // look at the id and not only at whether a parent is present.
    EXPECT_EQ(list.data->first().parent->id, QString());

    params.storyId = ObjectId::generate();
    EXPECT_TRUE(awaitTask(pages->getListByStory(params)).data->isEmpty());
}

TEST_F(PageReposityTest, TheChildListHoldsLiveChildrenOfAnyStoryByOrder)
{
    const Story story = putStory(QString());
    const Page group = putGroup(story.id);
    const Page second = putPage(story.id, {.order = 1, .parent = group.id});
    // The first child belongs to another story. The list goes by parent alone, in line with the
    // delete cascade, which also follows the parent across stories.
    const Page first = putPage(putStory(QString()).id, {.order = 0, .parent = group.id});
    const Page link = putPage(story.id, {.order = 2, .type = PageType::externalLink, .parent = group.id});
    putPage(story.id, {.status = -1, .order = 0, .parent = group.id});
    putPage(story.id, {.order = 0});

    PageListParams params;
    params.parentId = group.id;
    // The limit is ignored here too; all three children are expected.
    params.limit = 1;
    const DataResponse<QList<Page>> list = awaitTask(pages->getListByParent(params));
    EXPECT_TRUE(list.success);
    EXPECT_EQ(idsOf(*list.data), (QList<QString>{first.id, second.id, link.id}));

    // "" is no page: top-level pages stored with an empty parent are nobody's children.
    Page blank = putPage(story.id);
    blank.parent = PageModel::placeholder(QString());
    store().writeTxn([&] { store().pages().put(blank); });
    // With an empty parent id the query must return nothing, although a row with exactly that
    // parent value has just been stored.
    params.parentId.clear();
    EXPECT_TRUE(awaitTask(pages->getListByParent(params)).data->isEmpty());
}

// The tree's lists carry every field but the text, also of a page whose last saves are
// still in the store's journal; reading the page itself gives its whole text.
TEST_F(PageReposityTest, TheTreeListsLeaveTheTextOutAndReadingThePageGivesItWhole)
{
    const Story story = putStory(QString());
    const Page group = putGroup(story.id, {.order = 0});
    const Page top = putPage(story.id, {.title = QStringLiteral("Top"), .content = QStringLiteral("top text"), .order = 1});
    const Page child =
        putPage(story.id, {.title = QStringLiteral("Child"), .content = QStringLiteral("child text"), .parent = group.id});
    // Two saves within one snapshot interval: the second goes to the journal.
    Page edit = top;
    edit.title = QStringLiteral("Top, first save");
    // Twelve characters repeated 1,000 times give a text of 12,000, to which the second save adds
    // only a short ending.
    edit.content = QStringLiteral("a long text ").repeated(1000);
    ASSERT_TRUE(awaitTask(pages->update(edit, 60000)).success);
    edit.title = QStringLiteral("Top, second save");
    edit.content += QStringLiteral("and its end");
    ASSERT_TRUE(awaitTask(pages->update(edit, 60000)).success);
    // Guards the premise of the test: if nothing were in the journal, the list checks below would
    // only prove that the plain rows are read correctly.
    ASSERT_GT(store().pageJournal().records(top.id), 0);

    PageListParams byStory;
    byStory.storyId = story.id;
    const QList<Page> tops = *awaitTask(pages->getListByStory(byStory)).data;
    PageListParams byParent;
    byParent.parentId = group.id;
    const QList<Page> children = *awaitTask(pages->getListByParent(byParent)).data;
    ASSERT_EQ(idsOf(tops), (QList<QString>{group.id, top.id}));
    ASSERT_EQ(idsOf(children), (QList<QString>{child.id}));
    // Each listed page is compared with the page read on its own after the text is cleared from
    // the latter, so a field that the lists drop or read from an outdated row shows up as a
    // difference.
    for (const Page &listed : tops + children) {
        SCOPED_TRACE(listed.title.toStdString());
        EXPECT_TRUE(listed.content.isEmpty());
        const std::optional<Page> read = awaitTask(pages->get(listed.id)).data;
        ASSERT_TRUE(read);
        Page whole = *read;
        whole.content.clear();
        EXPECT_EQ(listed, whole) << "every other field as the page has it";
    }
    // This title exists only in the second, journaled save, so the lists have to take the journal
    // into account as well.
    EXPECT_EQ(tops[1].title, QStringLiteral("Top, second save"));
    EXPECT_EQ(awaitTask(pages->get(top.id)).data->content, edit.content);
    EXPECT_EQ(awaitTask(pages->get(child.id)).data->content, QStringLiteral("child text"));
    EXPECT_EQ(storedPage(top.id)->content, edit.content);
}

// --- bulk deletion ---

TEST_F(PageReposityTest, DeleteManyCountsEachIdOnceAndKeepsWhatItFound)
{
    const Story story = putStory(QString());
    const Page a = putPage(story.id);
    const Page b = putPage(story.id);
    const Page child = putPage(story.id, {.parent = a.id});
    const QString missing = ObjectId::generate();
    // `deleted` names every page that must be gone or trashed after the row has run, including
    // those deleted by earlier rows.
    struct Case {
        const char *name;
        QList<QString> ids;
        bool soft;
        bool success;
        QList<QString> deleted;
    };
    // The rows build on each other and must run in this order: the second trashes a, the third
    // trashes b, and the last removes both for good. Success is judged by distinct ids, so a
    // repeated id does no harm, while one missing id turns it false without undoing the deletion
    // of b.
    const QList<Case> cases = {
        {"empty list", {}, true, true, {}},
        {"repeated id", {a.id, a.id}, true, true, {a.id}},
        {"one not stored", {b.id, missing}, true, false, {a.id, b.id}},
        {"hard, repeated", {a.id, b.id, a.id}, false, true, {a.id, b.id}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->advanceMs(1000);
        const DataResponse<bool> response = awaitTask(pages->deleteMany(c.ids, c.soft));
        EXPECT_EQ(response.success, c.success);
        for (const QString &id : c.deleted) {
            if (c.soft)
                EXPECT_EQ(storedPage(id)->status, -1);
            else
                EXPECT_FALSE(storedPage(id));
        }
        // No cascade to children here.
        expectUntouched(storedPage(child.id), child);
    }
}

TEST_F(PageReposityTest, DeleteManyRemovesNothingByDefaultAndIsOneTransaction)
{
    const Story story = putStory(QString());
    QList<QString> ids;
    for (int i = 0; i < 30; ++i)
        ids.append(putPage(story.id, {.syncStatus = i % 2 ? SyncItemStatus::created : SyncItemStatus::synced}).id);
    clock->advanceMs(1000);
    CommitCounter counter(store());
    // Called without the second argument: the default must be the soft delete, for pages the
    // server knows and for those it does not, which alternate in the list.
    EXPECT_TRUE(awaitTask(pages->deleteMany(ids)).success);
    EXPECT_EQ(counter.commits(), 1);
    for (const QString &id : ids)
        expectSoftDeleted(storedPage(id));
}

TEST_F(PageReposityTest, DeleteByStoriesReachesEveryPageOfThoseStories)
{
    const Tree t = buildTree();
    const Page trashed = putPage(t.story.id, {.status = -1});
    const Page draft = putPage(t.story.id, {.type = PageType::draft});

    struct Case {
        const char *name;
        QList<QString> storyIds;
    };
    // Empty ids have to be dropped before the query. This is a hard delete, so matching them
    // against pages without a story would remove those rows for good.
    for (const Case &c : QList<Case>{{"empty list", {}}, {"only empty ids", {QString(), QString()}}}) {
        SCOPED_TRACE(c.name);
        CommitCounter counter(store());
        EXPECT_TRUE(awaitTask(pages->deleteByStories(c.storyIds, false)).success);
        // No commit at all: with no usable id left, the call must not even open a write
        // transaction.
        EXPECT_EQ(counter.commits(), 0);
    }
    EXPECT_TRUE(storedPage(t.page.id));

    // An empty and a repeated id next to a real one must not disturb it. Trashed pages, drafts and
    // children are all reached, since only the story decides here.
    EXPECT_TRUE(awaitTask(pages->deleteByStories({QString(), t.story.id, t.story.id}, false)).success);
    for (const Page &p : {t.group, t.child1, t.child2, t.page, trashed, draft})
        EXPECT_FALSE(storedPage(p.id)) << p.title.toStdString();
    for (const Page &p : {t.otherGroup, t.otherChild1, t.otherPage, t.defaultPage})
        expectUntouched(storedPage(p.id), p);
}

// --- export ---

TEST_F(PageReposityTest, ExportWritesTheStoredPageContent)
{
    const Page page = putPage(putStory(QString()).id,
                              {.title = QStringLiteral("Day 1: the.start"), .content = QStringLiteral("第一天\nfine")});
    // The chosen path has no extension, yet the file is later opened as day.md, so the export adds
    // the extension itself.
    dialogs->answer = files.filePath(QStringLiteral("day"));
    const DataResponse<bool> response = awaitTask(pages->export_(page.id));
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, true);
    ASSERT_EQ(dialogs->requests.size(), 1);
    // The colon and the dot are dropped from the title, and the only dot left is the one before
    // the extension.
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("Day 1 thestart.md"));
    QFile file(files.filePath(QStringLiteral("day.md")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the text must be written as plain UTF-8, with no byte order mark
    // and no changed line ending.
    EXPECT_EQ(file.readAll(), QStringLiteral("第一天\nfine").toUtf8());

    EXPECT_FALSE(awaitTask(pages->export_(ObjectId::generate())).success);
}

} // namespace

// The text last exchanged with the service, the base of later merges: written when a page
// becomes synced or the engine gives it, kept by the author's saves, never read for the
// tree's lists or for a push.
TEST_F(PageReposityTest, TheMergeBaseIsKeptBesideThePageAndNeverListedOrPushed)
{
    const Story story = putStory(QString());
    // Starts as a page known from the server whose text has not been fetched, so it has no text
    // that could serve as a base yet.
    const Page downloaded = putPage(story.id, {.title = QStringLiteral("Downloaded"), .content = QString(),
                                               .syncStatus = SyncItemStatus::onDemand});
    Page fetched = downloaded;
    fetched.content = QStringLiteral("the server's text");
    fetched.syncStatus = SyncItemStatus::synced;
    // Saving with status synced is what sets the base: the title and text of this save become
    // syncedTitle and syncedContent, though the caller did not fill those fields.
    ASSERT_TRUE(awaitTask(pages->update(fetched)).success);
    EXPECT_EQ(storedPage(downloaded.id)->syncedContent, std::optional<QString>(fetched.content));
    EXPECT_EQ(storedPage(downloaded.id)->syncedTitle, std::optional<QString>(QStringLiteral("Downloaded")));

    // The author's saves keep it, through the journal too.
    Page edit = *storedPage(downloaded.id);
    edit.syncStatus = SyncItemStatus::updated;
    // The clock stands still, so both saves fall within one 60,000 ms interval. The base must
    // still be the fetched text after each, not the author's previous save.
    for (const QString &text : {QStringLiteral("the server's text, and mine"), QStringLiteral("the server's text, and more")}) {
        edit.content = text;
        ASSERT_TRUE(awaitTask(pages->update(edit, 60000)).success);
        EXPECT_EQ(awaitTask(pages->get(downloaded.id)).data->syncedContent, std::optional<QString>(fetched.content));
    }

    // The engine's bulk write takes a base it gives and keeps the stored one otherwise.
    Page pulled = *storedPage(downloaded.id);
    pulled.syncedContent = QStringLiteral("newer on the server");
    ASSERT_TRUE(awaitTask(pages->updateMany({pulled})).success);
    EXPECT_EQ(storedPage(downloaded.id)->syncedContent, pulled.syncedContent);
    // An empty optional in a bulk write means "not given" and leaves the stored base alone; it is
    // not a request to erase it.
    Page withoutBase = *storedPage(downloaded.id);
    withoutBase.syncedContent.reset();
    ASSERT_TRUE(awaitTask(pages->updateMany({withoutBase})).success);
    EXPECT_EQ(storedPage(downloaded.id)->syncedContent, pulled.syncedContent);

    PageListParams byStory;
    byStory.storyId = story.id;
    const QList<Page> listed = *awaitTask(pages->getListByStory(byStory)).data;
    ASSERT_EQ(listed.size(), 1);
    EXPECT_FALSE(listed[0].syncedContent.has_value());
    const QList<Page> toPush = *awaitTask(pages->getUpdatedListForSync(alice)).data;
    ASSERT_EQ(toPush.size(), 1);
    EXPECT_FALSE(toPush[0].syncedContent.has_value());
    EXPECT_FALSE(toPush[0].syncedTitle.has_value());
    // The pushed page does carry its text, in contrast to the story list, and it is the text of
    // the author's last save.
    EXPECT_EQ(toPush[0].content, QStringLiteral("the server's text, and more"));
}

// The base of this machine's pushes goes with the merge base the engine gives: written as
// given with it, ended by a base given without it, kept by the author's saves and by
// writes that give no base; never read for the tree's lists or for a push.
TEST_F(PageReposityTest, ThePushBaseGoesWithTheMergeBaseTheEngineGives)
{
    const Story story = putStory(QString());
    const Page page = putPage(story.id, {.title = QStringLiteral("Draft"), .content = QStringLiteral("Opening\nmine"),
                                         .syncStatus = SyncItemStatus::synced});
    // The state after a push was accepted: the merge base moves up to the pushed text
    // "Opening\nmine", while the push base keeps "Opening", the text the push started from.
    Page acknowledged = *storedPage(page.id);
    acknowledged.syncedTitle = QStringLiteral("Draft");
    acknowledged.syncedContent = QStringLiteral("Opening\nmine");
    acknowledged.pushBaseTitle = QStringLiteral("Draft");
    acknowledged.pushBaseContent = QStringLiteral("Opening");
    ASSERT_TRUE(awaitTask(pages->updateMany({acknowledged})).success);
    EXPECT_EQ(storedPage(page.id)->pushBaseContent, std::optional<QString>(QStringLiteral("Opening")));
    EXPECT_EQ(storedPage(page.id)->pushBaseTitle, std::optional<QString>(QStringLiteral("Draft")));

    Page edit = *storedPage(page.id);
    edit.content = QStringLiteral("Opening\nmine\nmore");
    edit.syncStatus = SyncItemStatus::updated;
    ASSERT_TRUE(awaitTask(pages->update(edit, 60000)).success);
    // Neither base is given here, so both stay as stored. The check after this write covers the
    // author's save and the bulk write at once.
    Page withoutBase = *storedPage(page.id);
    withoutBase.syncedTitle.reset();
    withoutBase.syncedContent.reset();
    withoutBase.pushBaseTitle.reset();
    withoutBase.pushBaseContent.reset();
    ASSERT_TRUE(awaitTask(pages->updateMany({withoutBase})).success);
    EXPECT_EQ(awaitTask(pages->get(page.id)).data->pushBaseContent, std::optional<QString>(QStringLiteral("Opening")));

    PageListParams byStory;
    byStory.storyId = story.id;
    const QList<Page> listed = *awaitTask(pages->getListByStory(byStory)).data;
    ASSERT_EQ(listed.size(), 1);
    EXPECT_FALSE(listed[0].pushBaseContent.has_value());
    const QList<Page> toPush = *awaitTask(pages->getUpdatedListForSync(alice)).data;
    ASSERT_EQ(toPush.size(), 1);
    EXPECT_FALSE(toPush[0].pushBaseContent.has_value());
    EXPECT_FALSE(toPush[0].pushBaseTitle.has_value());

    // A pull brings the page: a new merge base, and no push base.
    Page pulled = *storedPage(page.id);
    pulled.syncedTitle = QStringLiteral("Draft");
    pulled.syncedContent = QStringLiteral("Opening\nmine\ntheirs");
    pulled.pushBaseTitle.reset();
    pulled.pushBaseContent.reset();
    ASSERT_TRUE(awaitTask(pages->updateMany({pulled})).success);
    EXPECT_FALSE(storedPage(page.id)->pushBaseContent.has_value());
    EXPECT_FALSE(storedPage(page.id)->pushBaseTitle.has_value());
    EXPECT_EQ(storedPage(page.id)->syncedContent, pulled.syncedContent);
}
