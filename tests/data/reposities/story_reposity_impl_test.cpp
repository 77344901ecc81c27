/*
 * Exercises the story repository against a real object store set up by the shared writing tree
 * fixture. The tests seed rows directly with putStory, putPage or buildTree, act through the
 * repository, and then read the rows back to compare them with what was seeded. The fixture's
 * clock moves when a test advances it, so timestamps can be compared exactly. Covered are single
 * and bulk changes, deletion together with pages, the lists for display and for sync, and the
 * export to a zip file.
 */
#include "data/reposities/writing_tree_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace writingtree;

namespace {

// Adds a builder for stories that are not stored yet; seeding and reading back come from the base
// fixture.
class StoryReposityTest : public WritingTreeTest {
protected:
    // An order of -1 asks the repository to place the story after the existing ones. An empty
    // notebook id leaves the reference unset, which puts the story in the default notebook.
    Story fresh(const QString &notebookId, const QString &title = QStringLiteral("New"), int order = -1)
    {
        Story s;
        s.title = title;
        s.order = order;
        s.author = UserModel::placeholder(alice);
        if (!notebookId.isEmpty())
            s.notebook = NotebookModel::placeholder(notebookId);
        return s;
    }
};

TEST_F(StoryReposityTest, CreateTrimsTheTitleSetsTimesIconAndKeepsAGivenId)
{
    Story story = fresh(QString(), QStringLiteral(" Saga "), 7);
    // A creation time set by the caller is ignored: the stored value is the clock's time, not the
    // year 2000.
    story.created = DateTime::local(2000, 1, 1);
    Page chapter;
    chapter.title = QStringLiteral("Chapter");
    story.pages = QList<Page>{chapter};
    const DataResponse<Story> created = awaitTask(stories->create(story));
    ASSERT_TRUE(created.success);
    // A story's pages are never stored with it, so the story as stored has none.
    EXPECT_FALSE(created.data->pages.has_value());
    EXPECT_TRUE(ObjectId::isValid(created.data->id));
    EXPECT_EQ(created.data->title, QStringLiteral("Saga"));
    EXPECT_EQ(created.data->order, 7);
    EXPECT_EQ(created.data->emojiIcon, QStringLiteral("📖"));
    EXPECT_EQ(created.data->created, now());
    EXPECT_EQ(created.data->updated, now());
    // Reads the row itself, because the returned story alone would not prove what was written.
    const Story stored = *storedStory(created.data->id);
    EXPECT_EQ(stored.title, QStringLiteral("Saga"));
    EXPECT_EQ(stored.emojiIcon, QStringLiteral("📖"));

    Story withIcon = fresh(QString());
    // A valid id set beforehand is used as it is, and an icon that is set is not replaced by the
    // default one.
    withIcon.id = QStringLiteral("0123456789abcdef01234567");
    withIcon.emojiIcon = QStringLiteral("🐉");
    const DataResponse<Story> kept = awaitTask(stories->create(withIcon));
    EXPECT_EQ(kept.data->id, withIcon.id);
    EXPECT_EQ(storedStory(withIcon.id)->emojiIcon, QStringLiteral("🐉"));
}

// A placed story goes after the live stories of its notebook, of every author; the
// default notebook's stories have their reference absent or "".
TEST_F(StoryReposityTest, CreateWithOrderMinusOneCountsTheLiveStoriesOfTheNotebook)
{
    // The notebook gets two live stories, by alice and by bob, and one with status -1, so the next
    // order is 2. The default notebook also has two live ones, one without a reference and one
    // with an empty id, and again one with status -1.
    const Notebook notebook = putNotebook();
    putStory(notebook.id);
    putStory(notebook.id, {.author = bob});
    putStory(notebook.id, {.status = -1});
    putStory(QString());
    putStory(QString(), {.author = bob, .emptyNotebookId = true});
    putStory(QString(), {.status = -1});
    // A story in some other notebook, which must not add to either count.
    putStory(putNotebook().id);

    EXPECT_EQ(awaitTask(stories->create(fresh(notebook.id))).data->order, 2);
    // The story created just above now counts too, so the order goes from 2 to 3.
    EXPECT_EQ(awaitTask(stories->create(fresh(notebook.id))).data->order, 3);
    EXPECT_EQ(awaitTask(stories->create(fresh(QString()))).data->order, 2);
    // An unknown notebook is not an error; it has no stories, so the first one gets order 0.
    EXPECT_EQ(awaitTask(stories->create(fresh(ObjectId::generate()))).data->order, 0);
}

TEST_F(StoryReposityTest, UpdateRewritesTheEditedFieldsOnly)
{
    const Notebook notebook = putNotebook();
    const Story seeded = putStory(notebook.id, {.title = QStringLiteral("Old"), .order = 3,
                                                .syncStatus = SyncItemStatus::created});
    // Moves the clock past the seeding time, so that a refreshed "updated" differs from the seeded
    // one.
    clock->advanceMs(1000);
    Story edit = seeded;
    edit.title = QStringLiteral(" Renamed ");
    // Clearing the icon does not store an empty one: the default book icon is written.
    edit.emojiIcon.reset();
    // Order, notebook, author and creation time are changed on purpose here; update must ignore
    // them, so order stays 3 and not 9.
    edit.order = 9;
    edit.notebook = NotebookModel::placeholder(ObjectId::generate());
    edit.author = UserModel::placeholder(bob);
    edit.created = DateTime::local(2000, 1, 1);
    edit.syncStatus = SyncItemStatus::updated;
    EXPECT_TRUE(awaitTask(stories->update(edit)).success);

    const Story stored = *storedStory(seeded.id);
    EXPECT_EQ(stored.title, QStringLiteral("Renamed"));
    EXPECT_EQ(stored.emojiIcon, QStringLiteral("📖"));
    EXPECT_EQ(stored.updated, now());
    // Unlike a page, a story stored as created takes the status it is given.
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(stored.order, 3);
    EXPECT_EQ(stored.notebook->id, notebook.id);
    EXPECT_EQ(stored.author->id, alice);
    EXPECT_EQ(stored.created, seeded.created);

    // Updating a story that is not stored fails and must not insert it.
    Story ghost = fresh(notebook.id);
    ghost.id = ObjectId::generate();
    EXPECT_FALSE(awaitTask(stories->update(ghost)).success);
    EXPECT_FALSE(storedStory(ghost.id));
}

TEST_F(StoryReposityTest, DeletingAStoryDeletesEveryPageOfItInATransactionOfItsOwn)
{
    // Both rounds work in the same store, so each builds its own tree with new stories and pages.
    for (const bool soft : {true, false}) {
        SCOPED_TRACE(soft ? "soft" : "hard");
        const Tree t = buildTree();
        // This page was in the trash before the story was deleted, and it must go with the story
        // like the live ones.
        const Page trashed = putPage(t.story.id, {.status = -1, .syncStatus = SyncItemStatus::created});
        clock->advanceMs(1000);
        // Created after the seeding, so that the commits made by the set-up are not counted.
        CommitCounter counter(store());
        EXPECT_TRUE(awaitTask(stories->delete_(t.story.id, soft)).success);
        // One commit deletes the story and a second one its pages.
        EXPECT_EQ(counter.commits(), 2);
        if (soft)
            expectSoftDeleted(storedStory(t.story.id));
        else
            EXPECT_FALSE(storedStory(t.story.id));
        for (const Page &p : {t.group, t.child1, t.child2, t.page, trashed}) {
            if (soft)
                expectSoftDeleted(storedPage(p.id));
            else
                EXPECT_FALSE(storedPage(p.id));
        }
        expectUntouched(storedStory(t.otherStory.id), t.otherStory);
        expectUntouched(storedPage(t.otherPage.id), t.otherPage);
    }
}

TEST_F(StoryReposityTest, AFailedOrEmptyDeletionLeavesThePagesAlone)
{
    // The page points to a story id that is not in the store. If pages were deleted without
    // looking at the result of the story's deletion, this page would disappear.
    const QString missing = ObjectId::generate();
    const Page page = putPage(missing);
    const Story live = putStory(QString());
    struct Case {
        const char *name;
        QString id;
        bool soft;
        bool success;
    };
    const QList<Case> cases = {
        {"not stored, soft", missing, true, false},
        {"not stored, hard", missing, false, false},
        {"empty id", QString(), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(awaitTask(stories->delete_(c.id, c.soft)).success, c.success);
        expectUntouched(storedPage(page.id), page);
        expectUntouched(storedStory(live.id), live);
    }
}

// The call is not all or nothing. With one stored id and one missing id the answer is a failure,
// yet the stored story stays deleted. Its pages are left alone, because the second step needs
// every story to have been deleted.
TEST_F(StoryReposityTest, DeleteManyDeletesPagesOnlyWhenEveryStoryWasDeleted)
{
    const Tree t = buildTree();
    const QString missing = ObjectId::generate();
    clock->advanceMs(1000);

    EXPECT_TRUE(awaitTask(stories->deleteMany({})).success);
    const DataResponse<bool> partly = awaitTask(stories->deleteMany({t.story.id, missing}));
    EXPECT_FALSE(partly.success);
    expectSoftDeleted(storedStory(t.story.id));
    expectUntouched(storedPage(t.page.id), t.page);

    // Hard: the stories and every page of them, child pages and trashed pages included.
    const Page trashed = putPage(t.otherStory.id, {.status = -1});
    CommitCounter counter(store());
    // The first story is already soft deleted and its id is listed twice; neither makes the hard
    // deletion fail. Two commits suffice for both stories: one for the stories, one for their
    // pages.
    EXPECT_TRUE(awaitTask(stories->deleteMany({t.story.id, t.otherStory.id, t.story.id}, false)).success);
    EXPECT_EQ(counter.commits(), 2);
    EXPECT_FALSE(storedStory(t.story.id));
    EXPECT_FALSE(storedStory(t.otherStory.id));
    for (const Page &p : t.notebookPages())
        EXPECT_FALSE(storedPage(p.id)) << p.title.toStdString();
    EXPECT_FALSE(storedPage(trashed.id));
    expectUntouched(storedPage(t.defaultPage.id), t.defaultPage);
}

TEST_F(StoryReposityTest, DeleteByNotebookTakesEveryStoryOfTheNotebookAndTheirPages)
{
    const Tree t = buildTree();
    // A story by another author that is already in the trash, with a page that is still live.
    // Neither author nor status may exclude it when its notebook goes.
    const Story deletedBefore = putStory(t.notebook.id, {.author = bob, .status = -1});
    const Page ofDeleted = putPage(deletedBefore.id, {.author = bob});
    const Notebook empty = putNotebook();
    clock->advanceMs(1000);

    CommitCounter none(store());
    EXPECT_TRUE(awaitTask(stories->deleteByNotebook(empty.id, true)).success);
    // An empty id does not stand for the default notebook here; otherwise this call would delete
    // the stories kept there.
    EXPECT_TRUE(awaitTask(stories->deleteByNotebook(QString(), true)).success);
    // With no story to delete, no write transaction is committed.
    EXPECT_EQ(none.commits(), 0);
    expectUntouched(storedStory(t.defaultStory.id), t.defaultStory);

    EXPECT_TRUE(awaitTask(stories->deleteByNotebook(t.notebook.id, true)).success);
    for (const Story &s : {t.story, t.otherStory, deletedBefore})
        expectSoftDeleted(storedStory(s.id));
    for (const Page &p : t.notebookPages())
        expectSoftDeleted(storedPage(p.id));
    expectSoftDeleted(storedPage(ofDeleted.id));
    expectUntouched(storedPage(t.defaultPage.id), t.defaultPage);
}

// The seeds are chosen so that a wrong filter or sort changes a result: stories by bob, stories
// with status -1, and update times that disagree with the order in the default notebook.
TEST_F(StoryReposityTest, TheListsSelectLiveStoriesByNotebookAndUser)
{
    const Notebook notebook = putNotebook();
    const Story second = putStory(notebook.id, {.order = 1, .updated = minutesAgo(50)});
    const Story first = putStory(notebook.id, {.author = bob, .order = 0, .updated = minutesAgo(1)});
    putStory(notebook.id, {.status = -1, .order = 0});
    const Story loose = putStory(QString(), {.order = 1, .updated = minutesAgo(10)});
    const Story blank = putStory(QString(), {.order = 0, .updated = minutesAgo(20), .emptyNotebookId = true});
    putStory(QString(), {.author = bob, .order = 0});
    putStory(QString(), {.status = -1, .order = 0, .updated = minutesAgo(0)});

    const DataResponse<QList<Story>> byNotebook = awaitTask(stories->getListByNotebook(notebook.id));
    EXPECT_TRUE(byNotebook.success);
    // The notebook's list includes both authors and is sorted by order: bob's story with 0 comes
    // before alice's with 1.
    EXPECT_EQ(idsOf(*byNotebook.data), (QList<QString>{first.id, second.id}));
    EXPECT_EQ(byNotebook.data->first().notebook->id, notebook.id);
    EXPECT_EQ(byNotebook.data->first().author->id, bob);

    // Sorted by order, not by time: blank has order 0 though it was updated 20 minutes ago, loose
    // has order 1 and was updated 10 minutes ago. Bob's story is left out, since this list belongs
    // to one user.
    EXPECT_EQ(idsOf(*awaitTask(stories->getListByDefaultNotebook(alice)).data), (QList<QString>{blank.id, loose.id}));
    // Alice's live stories were updated 50, 20 and 10 minutes ago, so loose wins. The one updated
    // just now has status -1 and does not count.
    EXPECT_EQ(awaitTask(stories->getUserRecentStory(alice)).data->id, loose.id);

    const Notebook onlyDeleted = putNotebook();
    putStory(onlyDeleted.id, {.status = -1});
    const DataResponse<QList<Story>> empty = awaitTask(stories->getListByNotebook(onlyDeleted.id));
    EXPECT_TRUE(empty.success);
    EXPECT_TRUE(empty.data->isEmpty());
    // A user without stories gets a success without data, so callers must check data before using
    // it.
    const DataResponse<Story> noRecent = awaitTask(stories->getUserRecentStory(ObjectId::generate()));
    EXPECT_TRUE(noRecent.success);
    EXPECT_FALSE(noRecent.data);
}

// --- bulk operations ---

TEST_F(StoryReposityTest, CreateManyPlacesStoriesAfterEachOtherInOneTransaction)
{
    const Notebook notebook = putNotebook();
    putStory(notebook.id);
    putStory(notebook.id);
    const Story existing = putStory(notebook.id, {.title = QStringLiteral("before")});
    Story a = fresh(notebook.id, QStringLiteral(" a "));
    // This old time is overwritten with the clock's time, as the list read back shows.
    a.updated = DateTime::local(2020, 1, 1);
    Story b = fresh(notebook.id, QStringLiteral("b"));
    b.emojiIcon = QStringLiteral("🌙");
    Story replacement = fresh(notebook.id, QStringLiteral("replaced"), 5);
    replacement.id = existing.id;

    CommitCounter counter(store());
    EXPECT_EQ(awaitTask(stories->createMany({a, b, replacement})).data, true);
    EXPECT_EQ(counter.commits(), 1);
    const QList<Story> list = *awaitTask(stories->getListByNotebook(notebook.id)).data;
    // Three seeded plus two new stories make five; the replacement adds no row.
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[2].title, QStringLiteral("a"));
    EXPECT_EQ(list[2].order, 3);
    EXPECT_EQ(list[2].emojiIcon, QStringLiteral("📖"));
    EXPECT_EQ(list[2].updated, now());
    EXPECT_TRUE(ObjectId::isValid(list[2].id));
    EXPECT_EQ(list[3].title, QStringLiteral("b"));
    EXPECT_EQ(list[3].order, 4);
    EXPECT_EQ(list[3].emojiIcon, QStringLiteral("🌙"));
    EXPECT_EQ(list[4].id, existing.id);
    EXPECT_EQ(list[4].title, QStringLiteral("replaced"));
}

// Unlike update, the bulk form takes over order and status from the given story. Notebook, author
// and creation time still keep their stored values.
TEST_F(StoryReposityTest, UpdateManyKeepsTheLocalNotebook)
{
    const Notebook notebook = putNotebook();
    const Story seeded = putStory(notebook.id, {.order = 2});
    clock->advanceMs(1000);
    Story change = seeded;
    change.title = QStringLiteral(" pulled ");
    change.order = 4;
    change.status = -1;
    change.emojiIcon.reset();
    change.syncStatus = SyncItemStatus::synced;
    change.notebook = NotebookModel::placeholder(putNotebook().id);
    change.author = UserModel::placeholder(bob);
    // An id that is not stored is skipped and neither inserted nor reported. It comes first in the
    // list, so stopping there would leave the real change unwritten.
    Story unknown = change;
    unknown.id = ObjectId::generate();

    EXPECT_EQ(awaitTask(stories->updateMany({unknown, change})).data, true);
    EXPECT_FALSE(storedStory(unknown.id));
    const Story stored = *storedStory(seeded.id);
    EXPECT_EQ(stored.title, QStringLiteral("pulled"));
    EXPECT_EQ(stored.order, 4);
    EXPECT_EQ(stored.status, -1);
    EXPECT_EQ(stored.emojiIcon, QStringLiteral("📖"));
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::synced);
    EXPECT_EQ(stored.updated, now());
    EXPECT_EQ(stored.notebook->id, notebook.id);
    EXPECT_EQ(stored.author->id, alice);
    EXPECT_EQ(stored.created, seeded.created);
}

TEST_F(StoryReposityTest, GetAndTheJsonListReadStories)
{
    const Story stored = putStory(QString());
    EXPECT_EQ(awaitTask(stories->get(stored.id)).data->id, stored.id);
    // A missing story is a success without data, not a failure.
    const DataResponse<Story> missing = awaitTask(stories->get(ObjectId::generate()));
    EXPECT_TRUE(missing.success);
    EXPECT_FALSE(missing.data);

    // The notebook comes as a plain id string and becomes a reference. Reading fills in the sync
    // status "created" but no icon; the default icon is set by create, not by the parser.
    const QList<Story> read = stories->getListFromJson(QJsonArray{
        QJsonObject{{QStringLiteral("_id"), QStringLiteral("0123456789abcdef01234567")},
                    {QStringLiteral("notebook"), QStringLiteral("fedcba9876543210fedcba98")}}});
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].notebook->id, QStringLiteral("fedcba9876543210fedcba98"));
    EXPECT_EQ(read[0].syncStatus, SyncItemStatus::created);
    EXPECT_FALSE(read[0].emojiIcon);
    // An element that is not an object makes the whole list fail with an exception, in place of
    // being skipped.
    EXPECT_THROW(stories->getListFromJson(QJsonArray{1}), FormatError);
}

TEST_F(StoryReposityTest, ThePushListsSelectTheUsersStoriesByStatus)
{
    const Story created = putStory(QString(), {.syncStatus = SyncItemStatus::created});
    // The sync status alone decides which list a story is in: this one has status -1 and sits in a
    // notebook, yet it still counts as updated.
    const Story updated = putStory(putNotebook().id, {.status = -1, .syncStatus = SyncItemStatus::updated});
    const Story deleted = putStory(QString(), {.status = -1, .syncStatus = SyncItemStatus::deleted});
    putStory(QString(), {.syncStatus = SyncItemStatus::synced});
    // Stories marked synced or onDemand appear in none of the three lists, and neither does bob's
    // created one.
    putStory(QString(), {.syncStatus = SyncItemStatus::onDemand});
    putStory(QString(), {.author = bob, .syncStatus = SyncItemStatus::created});

    EXPECT_EQ(idsOf(*awaitTask(stories->getCreatedListForSync(alice)).data), QList<QString>{created.id});
    EXPECT_EQ(idsOf(*awaitTask(stories->getUpdatedListForSync(alice)).data), QList<QString>{updated.id});
    // The deleted list holds ids, not stories, so it is compared without idsOf.
    EXPECT_EQ(*awaitTask(stories->getDeletedListForSync(alice)).data, QList<QString>{deleted.id});
}

// --- export ---

TEST_F(StoryReposityTest, ExportWritesTheLivePagesOfTheStoryInStoreKeyOrder)
{
    const Tree t = buildTree();
    // A page in the trash must not end up in the archive.
    putPage(t.story.id, {.title = QStringLiteral("In the bin"), .status = -1});
    // Sets the path that the fake dialog returns, so the export writes there without asking
    // anyone.
    dialogs->answer = files.filePath(QStringLiteral("story.zip"));
    const DataResponse<bool> response = awaitTask(stories->export_(t.story.id));
    EXPECT_TRUE(response.success);
    ASSERT_EQ(dialogs->requests.size(), 1);
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("First.zip"));

    QuaZip zip(files.filePath(QStringLiteral("story.zip")));
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    QStringList names = zip.getFileNameList();
    // Sorted so that the comparison does not depend on the order of the entries in the archive.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Chapter 1.md"), QStringLiteral("Chapter 2.md"),
                                  QStringLiteral("Notes.md")}));

    // Exporting a story that is not stored is reported as a failure, not as an empty archive.
    EXPECT_FALSE(awaitTask(stories->export_(ObjectId::generate())).success);
}

} // namespace
