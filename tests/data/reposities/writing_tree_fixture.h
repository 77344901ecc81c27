/*
 * Builds the three repositories in layers over one store: pages first, then stories on top of
 * pages, then notebooks on top of stories. The put methods write rows directly, without going
 * through a repository, and return the entity they wrote. A test then acts through a repository,
 * reads the rows back with the stored methods and compares them with those returned seeds. Seeded
 * times are counted back from the fake clock unless the seed gives its own, so expected times can
 * be exact.
 */
#pragma once

// The notebook, story and page repositories over a temporary store, with a fake clock
// and a fake save dialog, and a builder that puts users' notebooks, stories, groups and
// pages straight into the store so that each test states exactly what is stored.

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/datasources/remote/http_client.h"
#include "data/local/temp_store.h"
#include "data/models/model_json_test_support.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/notebook_reposity_impl.h"
#include "data/reposities/page_reposity_impl.h"
#include "data/reposities/story_reposity_impl.h"
#include "fakes/fake_file_dialogs.h"
#include "support/async.h"
#include "support/commit_counter.h"
#include "support/platform_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace writingtree {

// Seeds name alice as their author by default, so a row belongs to bob only where a test asks for
// it.
inline const QString alice = QStringLiteral("a00000000000000000000001");
inline const QString bob = QStringLiteral("b00000000000000000000002");

// Seeds are plain aggregates so that a call names just the fields it cares about, as in {.title =
// ...}. Designated initializers must follow declaration order, so reordering the fields breaks
// such calls.
struct NotebookSeed {
    QString title = QStringLiteral("Notebook");
    QString author = alice;
    int status = 0;
    // Differs from the entities' own default, created. Starting from synced makes a status changed
    // by a repository visible.
    SyncItemStatus syncStatus = SyncItemStatus::synced;
    // When left empty, the row was last updated 600 minutes before the clock's time.
    std::optional<DateTime> updated;
};

struct StorySeed {
    QString title = QStringLiteral("Story");
    QString author = alice;
    int status = 0;
    int order = 0;
    SyncItemStatus syncStatus = SyncItemStatus::synced;
    std::optional<DateTime> updated;
    // Store the default notebook's reference as "" instead of leaving it absent.
    bool emptyNotebookId = false;
};

struct PageSeed {
    QString title = QStringLiteral("Page");
    QString content = QStringLiteral("Some text");
    QString author = alice;
    int status = 0;
    int order = 0;
    PageType type = PageType::page;
    // A parent is given by id, so the group has to be put before its children.
    QString parent; // "" for a top-level page
    SyncItemStatus syncStatus = SyncItemStatus::synced;
    std::optional<DateTime> updated;
};

class WritingTreeFixture : public PlatformFixture {
protected:
    void SetUp() override
    {
        // The base comes first; the clock used by the builders is inherited from it.
        PlatformFixture::SetUp();
        // A fatal failure here ends SetUp and the test body is skipped. TearDown still runs, and
        // resetting the empty pointers does nothing.
        ASSERT_TRUE(temp.dir.isValid());
        ASSERT_TRUE(files.isValid());
        source = std::make_unique<ObjectStoreDataSource>(temp.store);
        // Only the server operations reach the client, and no test here calls them.
        auto client = std::make_shared<PageClient>(std::make_shared<HttpClient>(), QStringLiteral("http://127.0.0.1:9"));
        // Each repository is handed the objects made before it by reference, so this order cannot
        // be changed.
        pages = std::make_unique<PageReposityImpl>(*source, client, dialogs);
        stories = std::make_unique<StoryReposityImpl>(*pages, *source, dialogs);
        notebooks = std::make_unique<NotebookReposityImpl>(*source, *stories, dialogs);
    }
    void TearDown() override
    {
        // Reverse of the order in SetUp: notebooks was given stories and source, and stories was
        // given pages and source, so users go before what they use.
        notebooks.reset();
        stories.reset();
        pages.reset();
        source.reset();
        PlatformFixture::TearDown();
    }

    ObjectStore &store() { return source->store(); }
    DateTime now() const { return clock->now(); }
    // One minute is 60000 ms. Widening to qint64 before multiplying matters from 35792 minutes
    // (nearly 25 days) on, where the product no longer fits a 32-bit int.
    DateTime minutesAgo(int minutes) const { return clock->now().addMilliseconds(-qint64(minutes) * 60000); }

    // --- builder: everything is put as given, in one transaction each ---

    Notebook putNotebook(NotebookSeed seed = {})
    {
        Notebook n;
        // Each call generates an id, so two calls with the same seed give two separate notebooks.
        n.id = ObjectId::generate();
        n.title = seed.title;
        n.author = UserModel::placeholder(seed.author);
        n.status = seed.status;
        n.syncStatus = seed.syncStatus;
        n.emojiIcon = QStringLiteral("📒");
        n.style = QStringLiteral("ocean");
        // Creation time is fixed at 600 minutes ago whatever the seed says. A seed with an earlier
        // updated time gives a row updated before it was created.
        n.created = minutesAgo(600);
        n.updated = seed.updated.value_or(minutesAgo(600));
        store().writeTxn([&] { store().notebooks().put(n); });
        // The value that was put, not one read back, so it can serve as the expected state later.
        return n;
    }

    // notebookId "" puts the story in the default notebook (reference absent unless
    // the seed asks for "").
    Story putStory(const QString &notebookId, StorySeed seed = {})
    {
        Story s;
        s.id = ObjectId::generate();
        s.title = seed.title;
        s.author = UserModel::placeholder(seed.author);
        s.status = seed.status;
        s.order = seed.order;
        s.syncStatus = seed.syncStatus;
        s.emojiIcon = QStringLiteral("📕");
        // Three cases: a given id is stored as the reference; "" with emptyNotebookId stores a
        // reference whose id is ""; "" without it leaves the reference absent. The last two both
        // mean the default notebook.
        if (!notebookId.isEmpty() || seed.emptyNotebookId)
            s.notebook = NotebookModel::placeholder(notebookId);
        s.created = minutesAgo(600);
        s.updated = seed.updated.value_or(minutesAgo(600));
        store().writeTxn([&] { store().stories().put(s); });
        return s;
    }

    Page putPage(const QString &storyId, PageSeed seed = {})
    {
        Page p;
        p.id = ObjectId::generate();
        p.title = seed.title;
        p.content = seed.content;
        p.author = UserModel::placeholder(seed.author);
        p.status = seed.status;
        p.order = seed.order;
        p.type = seed.type;
        p.syncStatus = seed.syncStatus;
        // Cover, description and page view are the same for each page and are not empty, so a test
        // can tell whether an operation kept them.
        p.cover = QStringLiteral("cover.png");
        p.description = QStringLiteral("kept as stored");
        p.pageView = 7;
        // An empty story id leaves the reference absent; unlike putStory, there is no way to ask
        // for a stored "".
        if (!storyId.isEmpty())
            p.story = StoryModel::placeholder(storyId);
        if (!seed.parent.isEmpty())
            p.parent = PageModel::placeholder(seed.parent);
        p.created = minutesAgo(600);
        p.updated = seed.updated.value_or(minutesAgo(600));
        store().writeTxn([&] { store().pages().put(p); });
        return p;
    }

    Page putGroup(const QString &storyId, PageSeed seed = {})
    {
        // Type and content are overridden even if the caller set them. The seed is a copy, so the
        // caller's own stays as it was.
        seed.type = PageType::group;
        seed.content.clear();
        return putPage(storyId, seed);
    }

    // The creation time has no default because versionsOf sorts by it; give versions of one page
    // different times when their order is checked.
    PageVersion putVersion(const QString &pageId, DateTime created, const QString &content = QStringLiteral("old"))
    {
        PageVersion v;
        v.id = ObjectId::generate();
        v.pageId = pageId;
        v.created = created;
        v.updated = created;
        v.title = QStringLiteral("old title");
        v.content = content;
        store().writeTxn([&] { store().pageVersions().put(v); });
        return v;
    }

    // --- reading the store back ---

    std::optional<Page> storedPage(const QString &id) { return store().pages().getById(id); }
    std::optional<Story> storedStory(const QString &id) { return store().stories().getById(id); }
    std::optional<Notebook> storedNotebook(const QString &id) { return store().notebooks().getById(id); }
    QList<PageVersion> versionsOf(const QString &pageId)
    {
        // Oldest first. Versions with equal creation times have no defined order between them.
        return store().pageVersions().findAll(QStringLiteral(R"(WHERE "pageId" = ?1 ORDER BY "created" ASC)"),
                                              {pageId});
    }

    // Live, or soft-deleted at the clock's time with the sync status deleted.
    template <class Item>
    void expectSoftDeleted(const std::optional<Item> &item)
    {
        // A failed ASSERT returns from this helper only, and the calling test carries on. The
        // check still keeps the lines below from dereferencing an empty optional.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status, -1) << item->id.toStdString();
        EXPECT_EQ(item->syncStatus, SyncItemStatus::deleted) << item->id.toStdString();
        // Exact equality holds only while the clock stands where it stood at the deletion, so call
        // this before moving the clock on.
        EXPECT_EQ(item->updated, now()) << item->id.toStdString();
    }
    template <class Item>
    void expectUntouched(const std::optional<Item> &item, const Item &seeded)
    {
        // Compares status, sync status and update time with the entity returned by the put method.
        // Other fields, such as title or content, need their own checks.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->status, seeded.status) << item->id.toStdString();
        EXPECT_EQ(item->syncStatus, seeded.syncStatus) << item->id.toStdString();
        EXPECT_EQ(item->updated, seeded.updated) << item->id.toStdString();
    }

    // Keeps the order of the items, so the result can be compared with an expected sequence as
    // well as an expected set of ids.
    static QList<QString> idsOf(const auto &items)
    {
        QList<QString> ids;
        for (const auto &item : items)
            ids.append(item.id);
        return ids;
    }

    // Declared before source, which is built over temp.store. Members are destroyed in reverse
    // order, so the store outlives its user.
    TempStore temp;
    QTemporaryDir files;
    // One fake shared by the three repositories and the test, so what a test sets on it is what
    // they see.
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::unique_ptr<ObjectStoreDataSource> source;
    std::unique_ptr<PageReposityImpl> pages;
    std::unique_ptr<StoryReposityImpl> stories;
    std::unique_ptr<NotebookReposityImpl> notebooks;
};

// Alice's usual tree: a notebook with two stories of three pages each (a group with two
// children and one plain page), and a story of her default notebook with one page.
struct Tree {
    // The members are copies taken when the rows were put. They do not follow later changes, which
    // makes them usable with expectUntouched.
    Notebook notebook;
    Story story;
    Story otherStory;
    Story defaultStory;
    Page group;
    Page child1;
    Page child2;
    Page page;
    Page otherGroup;
    Page otherChild1;
    Page otherChild2;
    Page otherPage;
    Page defaultPage;

    // The four rows of each of the notebook's two stories, groups included, eight in all.
    // defaultPage is left out because its story is not in this notebook.
    QList<Page> notebookPages() const { return {group, child1, child2, page, otherGroup, otherChild1, otherChild2, otherPage}; }
};

} // namespace writingtree

class WritingTreeTest : public writingtree::WritingTreeFixture {
protected:
    writingtree::Tree buildTree()
    {
        using namespace writingtree;
        Tree t;
        // Containers come before their contents, since each later put needs an id generated by an
        // earlier one.
        t.notebook = putNotebook({.title = QStringLiteral("Novels")});
        t.story = putStory(t.notebook.id, {.title = QStringLiteral("First"), .order = 0});
        t.otherStory = putStory(t.notebook.id, {.title = QStringLiteral("Second"), .order = 1});
        // The empty id without emptyNotebookId stores this story with no notebook reference at
        // all.
        t.defaultStory = putStory(QString(), {.title = QStringLiteral("Loose")});
        t.group = putGroup(t.story.id, {.title = QStringLiteral("Part one"), .order = 0});
        // Order counts among siblings: the children of a group start again at 0, while the group
        // and the plain page are 0 and 1 at the top level.
        t.child1 = putPage(t.story.id, {.title = QStringLiteral("Chapter 1"), .order = 0, .parent = t.group.id});
        t.child2 = putPage(t.story.id, {.title = QStringLiteral("Chapter 2"), .order = 1, .parent = t.group.id});
        t.page = putPage(t.story.id, {.title = QStringLiteral("Notes"), .order = 1});
        t.otherGroup = putGroup(t.otherStory.id, {.title = QStringLiteral("Part two"), .order = 0});
        t.otherChild1 = putPage(t.otherStory.id, {.title = QStringLiteral("Chapter 3"), .order = 0, .parent = t.otherGroup.id});
        t.otherChild2 = putPage(t.otherStory.id, {.title = QStringLiteral("Chapter 4"), .order = 1, .parent = t.otherGroup.id});
        t.otherPage = putPage(t.otherStory.id, {.title = QStringLiteral("Ideas"), .order = 1});
        t.defaultPage = putPage(t.defaultStory.id, {.title = QStringLiteral("Loose page")});
        return t;
    }
};
