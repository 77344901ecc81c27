/*
 * Runs the notebook reposity against a local store and checks both its answers and the rows left
 * behind. It covers single create, update and delete, the user's list, the bulk calls that follow
 * the sync rules, and export to a zip file. The inherited fixture seeds notebooks, stories and
 * pages and supplies a clock that moves only when a test advances it, so times are compared
 * exactly. Many tests also seed rows that the call must leave alone, such as another user's, and
 * check them afterwards.
 */
#include "data/reposities/writing_tree_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <quazip/quazip.h>

using namespace writingtree;

namespace {

class NotebookReposityTest : public WritingTreeTest {
protected:
    static Notebook fresh(const QString &title = QStringLiteral("New"))
    {
        Notebook n;
        n.title = title;
        n.author = UserModel::placeholder(alice);
        return n;
    }
    // Lists the entries of an archive in sorted order, so that tests do not depend on the order of
    // writing. An archive that cannot be opened gives an empty list, which then fails the
    // comparison with the expected names.
    static QStringList zipNames(const QString &path)
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip))
            return {};
        QStringList names = zip.getFileNameList();
        names.sort();
        return names;
    }
};

TEST_F(NotebookReposityTest, CreateTrimsTheTitleSetsTimesAndTheDefaultIcon)
{
    Notebook notebook = fresh(QStringLiteral("  Ideas  "));
    notebook.style = QStringLiteral("rose");
    // A time from the caller must not survive: the check below expects the clock's time instead.
    notebook.updated = DateTime::local(2000, 1, 1);
    const DataResponse<Notebook> created = awaitTask(notebooks->create(notebook));
    ASSERT_TRUE(created.success);
    EXPECT_TRUE(ObjectId::isValid(created.data->id));
    EXPECT_EQ(created.data->title, QStringLiteral("Ideas"));
    EXPECT_EQ(created.data->emojiIcon, QStringLiteral("📓"));
    EXPECT_EQ(created.data->style, QStringLiteral("rose"));
    EXPECT_EQ(created.data->created, now());
    EXPECT_EQ(created.data->updated, now());
    // Compares the whole notebook, so the answer has to match the stored row in every compared
    // field, not just those checked above.
    EXPECT_EQ(*storedNotebook(created.data->id), *created.data);

    // An id and an icon that the caller supplies are kept; only missing ones are filled in.
    Notebook withId = fresh();
    withId.id = QStringLiteral("0123456789abcdef01234567");
    withId.emojiIcon = QStringLiteral("🎒");
    EXPECT_EQ(awaitTask(notebooks->create(withId)).data->emojiIcon, QStringLiteral("🎒"));
    EXPECT_TRUE(storedNotebook(withId.id));
}

TEST_F(NotebookReposityTest, UpdateFillsMissingIconAndStyleAndKeepsAuthorAndCreated)
{
    const Notebook seeded = putNotebook({.syncStatus = SyncItemStatus::created});
    // Moves the clock so that the new update time differs from the seeded one; otherwise an update
    // that left the time alone would pass.
    clock->advanceMs(1000);
    Notebook edit = seeded;
    edit.title = QStringLiteral(" Renamed ");
    edit.emojiIcon.reset();
    edit.style.clear();
    // The author and creation time are changed on purpose: update has to ignore both and keep
    // those of the stored row.
    edit.author = UserModel::placeholder(bob);
    edit.created = DateTime::local(2000, 1, 1);
    // The sync status, by contrast, is taken from the caller: the row goes from created to
    // updated.
    edit.syncStatus = SyncItemStatus::updated;
    EXPECT_TRUE(awaitTask(notebooks->update(edit)).success);
    const Notebook stored = *storedNotebook(seeded.id);
    EXPECT_EQ(stored.title, QStringLiteral("Renamed"));
    EXPECT_EQ(stored.emojiIcon, QStringLiteral("📓"));
    EXPECT_EQ(stored.style, QStringLiteral("mint"));
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
    EXPECT_EQ(stored.updated, now());
    EXPECT_EQ(stored.author->id, alice);
    EXPECT_EQ(stored.created, seeded.created);

    // Updating an id that is not stored fails and must not insert the notebook as a side effect.
    Notebook ghost = fresh();
    ghost.id = ObjectId::generate();
    EXPECT_FALSE(awaitTask(notebooks->update(ghost)).success);
    EXPECT_FALSE(storedNotebook(ghost.id));
}

// Notebook, then its stories, then their pages: three transactions, the same way.
TEST_F(NotebookReposityTest, DeletingANotebookCascadesToItsStoriesAndTheirPages)
{
    for (const bool soft : {true, false}) {
        SCOPED_TRACE(soft ? "soft" : "hard");
        const Tree t = buildTree();
        // These bystanders show that the cascade follows the notebook's id: another notebook with
        // its own story, and further down the story and page of the default notebook.
        const Notebook other = putNotebook();
        const Story otherStory = putStory(other.id);
        clock->advanceMs(1000);

        // Created after the seeding, so that only the commits of the deletion are counted.
        CommitCounter counter(store());
        EXPECT_TRUE(awaitTask(notebooks->delete_(t.notebook.id, soft)).success);
        EXPECT_EQ(counter.commits(), 3);
        if (soft) {
            expectSoftDeleted(storedNotebook(t.notebook.id));
            expectSoftDeleted(storedStory(t.story.id));
            expectSoftDeleted(storedStory(t.otherStory.id));
            for (const Page &p : t.notebookPages())
                expectSoftDeleted(storedPage(p.id));
        } else {
            EXPECT_FALSE(storedNotebook(t.notebook.id));
            EXPECT_FALSE(storedStory(t.story.id));
            EXPECT_FALSE(storedStory(t.otherStory.id));
            for (const Page &p : t.notebookPages())
                EXPECT_FALSE(storedPage(p.id)) << p.title.toStdString();
        }
        expectUntouched(storedNotebook(other.id), other);
        expectUntouched(storedStory(otherStory.id), otherStory);
        expectUntouched(storedStory(t.defaultStory.id), t.defaultStory);
        expectUntouched(storedPage(t.defaultPage.id), t.defaultPage);
    }
}

TEST_F(NotebookReposityTest, AFailedOrEmptyDeletionGoesNoFurther)
{
    const Tree t = buildTree();
    const QString missing = ObjectId::generate();
    // This story points at a notebook that does not exist. If the cascade went on after the failed
    // first step, it would find and delete the story.
    const Story underMissing = putStory(missing);
    struct Case {
        const char *name;
        QString id;
        bool soft;
        bool success;
        int commits;
    };
    // An empty id means the default notebook, which has no row to delete: the call succeeds with 0
    // commits. An id that is not stored costs 1 commit, for the notebook step alone, where a full
    // cascade takes 3.
    const QList<Case> cases = {
        {"default notebook", QString(), false, true, 0},
        {"not stored, soft", missing, true, false, 1},
        {"not stored, hard", missing, false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommitCounter counter(store());
        EXPECT_EQ(awaitTask(notebooks->delete_(c.id, c.soft)).success, c.success);
        EXPECT_EQ(counter.commits(), c.commits);
        expectUntouched(storedStory(underMissing.id), underMissing);
        expectUntouched(storedStory(t.defaultStory.id), t.defaultStory);
        expectUntouched(storedPage(t.defaultPage.id), t.defaultPage);
    }
}

TEST_F(NotebookReposityTest, TheUserListHoldsLiveOwnNotebooksMostRecentlyUpdatedFirst)
{
    const Notebook old = putNotebook({.updated = minutesAgo(30)});
    const Notebook recent = putNotebook({.updated = minutesAgo(1)});
    // This deleted notebook and bob's below it carry the newest time, so either would head the
    // list if the filter let it through.
    putNotebook({.status = -1, .updated = minutesAgo(0)});
    putNotebook({.author = bob, .updated = minutesAgo(0)});
    const DataResponse<QList<Notebook>> list = awaitTask(notebooks->getListByUser(alice));
    EXPECT_TRUE(list.success);
    EXPECT_EQ(idsOf(*list.data), (QList<QString>{recent.id, old.id}));
    EXPECT_EQ(list.data->first().author->id, alice);
    // A user without notebooks gets an empty list, not an answer without data.
    EXPECT_TRUE(awaitTask(notebooks->getListByUser(ObjectId::generate())).data->isEmpty());
}

// --- bulk operations ---

TEST_F(NotebookReposityTest, TheBulkOperationsFollowTheSyncRules)
{
    // Read from JSON: a notebook without a style is "mint", and every one is created.
    const QList<Notebook> read = notebooks->getListFromJson(QJsonArray{
        QJsonObject{{QStringLiteral("_id"), QStringLiteral("0123456789abcdef01234567")},
                    {QStringLiteral("title"), QStringLiteral(" Pulled ")},
                    {QStringLiteral("author"), alice}}});
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].style, QStringLiteral("mint"));
    EXPECT_EQ(read[0].syncStatus, SyncItemStatus::created);
    EXPECT_TRUE(notebooks->getListFromJson(QJsonArray()).isEmpty());
    // Reading is a plain call and not a task, so an entry that is not an object throws straight to
    // the caller.
    EXPECT_THROW(notebooks->getListFromJson(QJsonArray{QJsonValue()}), FormatError);

    Notebook pulled = read[0];
    // createMany keeps the synced status given here but replaces the creation time, so 2020
    // becomes the clock's time.
    pulled.syncStatus = SyncItemStatus::synced;
    pulled.created = DateTime::local(2020, 1, 1);
    CommitCounter counter(store());
    EXPECT_EQ(awaitTask(notebooks->createMany({pulled})).data, true);
    EXPECT_EQ(counter.commits(), 1);
    Notebook stored = *awaitTask(notebooks->get(pulled.id)).data;
    EXPECT_EQ(stored.title, QStringLiteral("Pulled"));
    EXPECT_EQ(stored.emojiIcon, QStringLiteral("📓"));
    EXPECT_EQ(stored.created, now());
    EXPECT_EQ(stored.syncStatus, SyncItemStatus::synced);

    clock->advanceMs(1000);
    Notebook change = stored;
    change.title = QStringLiteral("Renamed elsewhere");
    change.style.clear();
    change.author = UserModel::placeholder(bob);
    // Differs from the valid change only in its id. The batch skips it and still answers true,
    // whereas a single update of an unknown id fails.
    Notebook unknown = change;
    unknown.id = ObjectId::generate();
    EXPECT_EQ(awaitTask(notebooks->updateMany({change, unknown})).data, true);
    stored = *storedNotebook(pulled.id);
    EXPECT_EQ(stored.title, QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(stored.style, QStringLiteral("mint"));
    EXPECT_EQ(stored.author->id, alice);
    EXPECT_EQ(stored.updated, now());
    EXPECT_FALSE(storedNotebook(unknown.id));
    EXPECT_FALSE(awaitTask(notebooks->get(unknown.id)).data);
}

// The bulk deletion of notebooks leaves their stories: the server reports those itself.
TEST_F(NotebookReposityTest, DeleteManyLeavesTheStories)
{
    const Tree t = buildTree();
    clock->advanceMs(1000);
    // One id exists and one does not. The answer is a failure, yet the existing notebook is
    // deleted, so callers must not read a failure as "nothing changed".
    const DataResponse<bool> partly = awaitTask(notebooks->deleteMany({t.notebook.id, ObjectId::generate()}));
    EXPECT_FALSE(partly.success);
    expectSoftDeleted(storedNotebook(t.notebook.id));
    expectUntouched(storedStory(t.story.id), t.story);
    // The same id twice still counts as success. The notebook is already soft-deleted at this
    // point, so this also shows that a hard deletion reaches such rows.
    EXPECT_TRUE(awaitTask(notebooks->deleteMany({t.notebook.id, t.notebook.id}, false)).success);
    EXPECT_FALSE(storedNotebook(t.notebook.id));
    expectUntouched(storedStory(t.story.id), t.story);
    expectUntouched(storedPage(t.page.id), t.page);
}

TEST_F(NotebookReposityTest, ThePushListsSelectTheUsersNotebooksByStatus)
{
    // One notebook for each status, plus a synced one and one of bob's that belong in no list.
    // Each expected list holds exactly one entry, so any mix-up between statuses or users shows.
    const Notebook created = putNotebook({.syncStatus = SyncItemStatus::created});
    const Notebook updated = putNotebook({.syncStatus = SyncItemStatus::updated});
    const Notebook deleted = putNotebook({.status = -1, .syncStatus = SyncItemStatus::deleted});
    putNotebook({.syncStatus = SyncItemStatus::synced});
    putNotebook({.author = bob, .syncStatus = SyncItemStatus::updated});
    EXPECT_EQ(idsOf(*awaitTask(notebooks->getCreatedListForSync(alice)).data), QList<QString>{created.id});
    EXPECT_EQ(idsOf(*awaitTask(notebooks->getUpdatedListForSync(alice)).data), QList<QString>{updated.id});
    // The deleted list holds bare ids, unlike the other two, which hold whole notebooks and go
    // through idsOf.
    EXPECT_EQ(*awaitTask(notebooks->getDeletedListForSync(alice)).data, QList<QString>{deleted.id});
}

// --- export ---

TEST_F(NotebookReposityTest, ExportWritesAFolderPerStory)
{
    const Tree t = buildTree();
    // The answer of the fake dialog has to be set before the export, which writes to that path.
    // The suggested name is only a proposal: "Novels.zip" is offered while "novels.zip" is
    // written.
    dialogs->answer = files.filePath(QStringLiteral("novels.zip"));
    EXPECT_TRUE(awaitTask(notebooks->export_(t.notebook.id, alice)).success);
    ASSERT_EQ(dialogs->requests.size(), 1);
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("Novels.zip"));
    // Each entry is the story's title as folder and the page's title with ".md" as file name, here
    // three pages for each of two stories.
    EXPECT_EQ(zipNames(files.filePath(QStringLiteral("novels.zip"))),
              (QStringList{QStringLiteral("First/Chapter 1.md"), QStringLiteral("First/Chapter 2.md"),
                           QStringLiteral("First/Notes.md"), QStringLiteral("Second/Chapter 3.md"),
                           QStringLiteral("Second/Chapter 4.md"), QStringLiteral("Second/Ideas.md")}));

    // The default notebook holds the user's own stories outside any notebook.
    const Story bobs = putStory(QString(), {.title = QStringLiteral("Bob's"), .author = bob});
    putPage(bobs.id, {.title = QStringLiteral("Not hers"), .author = bob});
    dialogs->answer = files.filePath(QStringLiteral("default.zip"));
    EXPECT_TRUE(awaitTask(notebooks->export_(QString(), alice)).success);
    // With no notebook row to take a title from, the proposed name is a fixed one.
    EXPECT_EQ(dialogs->requests.last().suggestedName, QStringLiteral("notebook_export.zip"));
    EXPECT_EQ(zipNames(files.filePath(QStringLiteral("default.zip"))), QStringList{QStringLiteral("Loose/Loose page.md")});

    EXPECT_FALSE(awaitTask(notebooks->export_(ObjectId::generate(), alice)).success);
}

} // namespace
