/*
 * Checks the page tree bloc against stored notebooks, stories and pages: the tree a fetch builds,
 * the in-place changes of list and selection, and the renaming, creating and deleting of items.
 * Each test starts from buildTree(), then adds an event or awaits a method of the bloc, and reads
 * the bloc's state or the stored item. Trees are compared as text by labels(), which puts children
 * in square brackets after their parent. Events that read the store need settle() before the state
 * is looked at.
 */
#include "app/features/writing/writing_fixture.h"

using namespace writingtree;

namespace {

// Throws from inside a coroutine, so the exception comes out where the task is awaited and not
// where call() is made.
template <class T, class P>
class ThrowingUseCase final : public UseCase<T, P> {
public:
    QCoro::Task<DataResponse<T>> call(P) override
    {
        throw std::runtime_error("store is gone");
        // Never reached, but needed: co_return is what makes this function a coroutine. Without it
        // the exception would leave call() directly.
        co_return DataResponse<T>::ok();
    }
};

} // namespace

using PageTreeBlocStoreTest = PageTreeStoreFixture;

TEST_F(PageTreeBlocStoreTest, FetchBuildsStoriesGroupsAndChildrenInOrder)
{
    const Tree t = buildTree();
    // An item out of order, a binned page and an on-demand page show how the lists are read.
    putPage(t.otherStory.id, {.title = QStringLiteral("Binned"), .status = -1, .order = 2});
    const Page remote = putPage(t.otherStory.id, {.title = QStringLiteral("Remote"), .order = 3,
                                                  .syncStatus = SyncItemStatus::onDemand});
    // One level too deep: neither the labels nor the expander of its parent, Chapter 1, may show
    // this page.
    putPage(t.story.id, {.title = QStringLiteral("Grandchild"), .parent = t.child1.id});

    std::vector<PageTreeStatus> seen;
    // Subscribed before the fetch, so the loading state is recorded as well as the final one.
    bloc->subscribe(bloc.get(), [&](const PageTreeState &, const PageTreeState &next) { seen.push_back(next.status); });
    const PageTreeState state = fetch(QString(), t.notebook.id, alice);

    EXPECT_EQ(seen, (std::vector{PageTreeStatus::loading, PageTreeStatus::loaded}));
    // The whole list of waits is compared: the fetch asks for a single one, of 500 milliseconds.
    EXPECT_EQ(delay->requested, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)}));
    // Binned, with status -1, is left out, and Remote comes last by its order of 3 although its
    // text is not on the device.
    EXPECT_EQ(labels(state.treeList),
              "First[Part one[Chapter 1,Chapter 2],Notes],Second[Part two[Chapter 3,Chapter 4],Ideas,Remote]");
    EXPECT_EQ(state.notebook.title, "Novels");
    EXPECT_EQ(state.notebook.emojiIcon, QStringLiteral("📒"));
    EXPECT_TRUE(state.selectedPageId.isEmpty());
    EXPECT_FALSE(state.updated);

    const TreeNode &story = state.treeList.at(0);
    EXPECT_EQ(story.data.type, WritingItemType::story);
    EXPECT_EQ(story.data.icon, QStringLiteral("📕"));
    EXPECT_EQ(story.data.order, 0);
    // Having children and being open are separate: the story offers an expander but starts closed.
    EXPECT_TRUE(story.hasExpander);
    EXPECT_FALSE(story.expanded);

    const TreeNode &group = story.children.at(0);
    EXPECT_EQ(group.key, t.group.id);
    EXPECT_EQ(group.data.pageType, PageType::group);
    // An item directly under a story has the story as its parent; a child page, checked below, has
    // the page above it.
    EXPECT_EQ(group.data.parentId, t.story.id);
    EXPECT_FALSE(group.data.isChildPage);

    const TreeNode &child = group.children.at(0);
    EXPECT_TRUE(child.data.isChildPage);
    EXPECT_EQ(child.data.parentId, t.group.id);
    EXPECT_FALSE(child.hasExpander) << "only one level of child pages is read";

    const TreeNode *remoteNode = tree::find(state.treeList, remote.id);
    ASSERT_NE(remoteNode, nullptr);
    EXPECT_TRUE(remoteNode->data.onDemand);
    EXPECT_EQ(remoteNode->data.syncStatsus, SyncItemStatus::onDemand);
}

TEST_F(PageTreeBlocStoreTest, APageDecidesTheNotebookAndTheUser)
{
    const Tree t = buildTree();
    // A story in no notebook belongs to its author's default one, so Bob now has a tree of his own
    // to be told apart from Alice's.
    const Story bobsLoose = putStory(QString(), {.title = QStringLiteral("Bob's"), .author = bob});
    putPage(bobsLoose.id, {.author = bob});

    // A page of the default notebook: the author's default notebook, whatever the event names.
    PageTreeState state = fetch(t.defaultPage.id, t.notebook.id, bob);
    EXPECT_EQ(labels(state.treeList), "Loose[Loose page]");
    // The default notebook is known by its empty id and has no title to show.
    EXPECT_TRUE(state.notebook.id.isEmpty());
    EXPECT_TRUE(state.notebook.title.isEmpty());
    EXPECT_EQ(state.selectedPageId, t.defaultPage.id);

    // A page of another notebook than the event's: the page's notebook.
    const Notebook other = putNotebook({.title = QStringLiteral("Other")});
    state = fetch(t.child2.id, other.id, alice);
    EXPECT_EQ(state.notebook.id, t.notebook.id);
    EXPECT_EQ(state.selectedPageId, t.child2.id);

    // No page: the user's default notebook.
    state = fetch(QString(), QString(), bob);
    EXPECT_EQ(labels(state.treeList), "Bob's[Page]");
    EXPECT_TRUE(state.selectedPageId.isEmpty());
}

// The writing screen hands the tree the author and story of the page it has just read,
// so the tree does not read that page (its whole text) again: the tree is the one its
// own read of the page gives.
TEST_F(PageTreeBlocStoreTest, APageTheSenderHasReadGivesTheTreeItsOwnReadGives)
{
    const Tree t = buildTree();
    // The three cases differ in where the page sits: in the default notebook, below a group, and
    // in the second story.
    for (const Page &page : {t.defaultPage, t.child2, t.otherPage}) {
        SCOPED_TRACE(page.title.toStdString());
        // Taken as a copy, because the event added below replaces the bloc's state, and the two
        // are compared afterwards.
        const PageTreeState read = fetch(page.id, QString(), QString());
        PageTreeFetched event;
        event.id = page.id;
        event.author = page.author->id;
        event.storyId = page.story->id;
        bloc->add(event);
        settle();
        const PageTreeState &given = bloc->state();
        // Two empty trees would be equal too, so the comparison needs a tree with something in it.
        EXPECT_FALSE(given.treeList.isEmpty());
        EXPECT_EQ(labels(given.treeList), labels(read.treeList));
        EXPECT_EQ(given.notebook.id, read.notebook.id);
        EXPECT_EQ(given.selectedPageId, page.id);
    }
}

TEST_F(PageTreeBlocStoreTest, ANotebookWithoutStoriesStillNamesTheHeader)
{
    buildTree();
    const Notebook empty = putNotebook({.title = QStringLiteral("Empty")});
    const PageTreeState state = fetch(QString(), empty.id, alice);
    EXPECT_EQ(state.status, PageTreeStatus::loaded);
    EXPECT_TRUE(state.treeList.isEmpty());
    // With no story to lead to it, the title has to come from the notebook itself.
    EXPECT_EQ(state.notebook.title, "Empty");
}

TEST_F(PageTreeBlocStoreTest, RefreshWithNothingSelectedListsTheSignedInUsersDefaultNotebook)
{
    const Tree t = buildTree();
    // The event carries no user and no page; the same one serves both cases, and only the bloc's
    // selection differs between them.
    PageTreeRefresh refresh;
    bloc->add(refresh);
    settle();
    EXPECT_EQ(labels(bloc->state().treeList), "Loose[Loose page]");

    // With a selection the refresh goes by the selected page.
    fetch(t.page.id, QString(), alice);
    bloc->add(refresh);
    settle();
    EXPECT_EQ(bloc->state().selectedPageId, t.page.id);
    EXPECT_EQ(bloc->state().notebook.id, t.notebook.id);
}

TEST_F(PageTreeBlocStoreTest, InPlaceChangesKeepOrMoveTheSelection)
{
    const Tree t = buildTree();
    fetch(t.page.id, QString(), alice);
    // Works on the list and gives back a new one; the bloc does not know of the opened rows until
    // they are sent to it.
    const QList<TreeNode> expanded = tree::expandTo(bloc->state().treeList, t.child1.id);

    int emissions = 0;
    bloc->subscribe(bloc.get(), [&](const PageTreeState &, const PageTreeState &) { ++emissions; });

    // No selected page is named in the event, which means that the present one stays.
    PageTreeReloaded keep;
    keep.treeList = expanded;
    // These in-place events are handled within add(), so the state can be read at once, without
    // settle().
    bloc->add(keep);
    EXPECT_EQ(bloc->state().selectedPageId, t.page.id);
    EXPECT_TRUE(tree::find(bloc->state().treeList, t.child1.id)->expanded);
    // A copy, since the next event replaces the state it is read from.
    const auto firstUpdate = bloc->state().updated;
    ASSERT_TRUE(firstUpdate);

    // The same list again is a new state: its time is newer.
    clock->advanceMs(1);
    bloc->add(keep);
    EXPECT_GT(bloc->state().updated->microsecondsSinceEpoch(), firstUpdate->microsecondsSinceEpoch());
    EXPECT_EQ(emissions, 2);

    PageTreeReloaded move = keep;
    move.selectedPageId = t.child1.id;
    bloc->add(move);
    EXPECT_EQ(bloc->state().selectedPageId, t.child1.id);

    Notebook edited = bloc->state().notebook;
    edited.title = QStringLiteral("Renamed");
    NotebookUpdated update;
    update.notebook = edited;
    bloc->add(update);
    EXPECT_EQ(bloc->state().status, PageTreeStatus::notebookUpdated);
    // Renaming the notebook clears the time of the last list change but leaves the list and the
    // selection as they were.
    EXPECT_FALSE(bloc->state().updated);
    EXPECT_TRUE(sameTreeList(bloc->state().treeList, expanded));
    EXPECT_EQ(bloc->state().selectedPageId, t.child1.id);

    PageSelected select;
    select.id = t.page.id;
    select.treeList = expanded;
    // The event brings its own list and page but no notebook, so the new title must survive from
    // the state before.
    bloc->add(select);
    EXPECT_EQ(bloc->state().status, PageTreeStatus::loaded);
    EXPECT_EQ(bloc->state().notebook.title, "Renamed");
    EXPECT_EQ(bloc->state().selectedPageId, t.page.id);
}

TEST_F(PageTreeBlocStoreTest, RenamingADraftOrLinkRowChangesOnlyItsTitle)
{
    const Tree t = buildTree();
    // The group's rename method also serves drafts and links, so content and type are checked
    // after each one to show that only the title was written.
    for (PageType type : {PageType::draft, PageType::externalLink, PageType::group}) {
        const Page row = putPage(t.story.id, {.title = QStringLiteral("Old"), .content = QStringLiteral("kept text"),
                                              .type = type});
        const DataResponse<bool> renamed = awaitTask(bloc->updateGroup(row.id, QStringLiteral("New")));
        EXPECT_TRUE(renamed.success);
        const std::optional<Page> stored = storedPage(row.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title, "New");
        EXPECT_EQ(stored->content, "kept text");
        EXPECT_EQ(stored->type, type);
        // Although the page is only renamed, it is marked as updated, which tells it apart from a
        // page already in sync.
        EXPECT_EQ(stored->syncStatus, SyncItemStatus::updated);
    }
}

TEST_F(PageTreeBlocStoreTest, OperationsCreateAndDeleteThroughTheStore)
{
    const Tree t = buildTree();
    // The spaces around the title are meant to be cut off. The last argument is the parent page;
    // createGroup below is called without one.
    const DataResponse<Page> child = awaitTask(bloc->createPage(t.story.id, QStringLiteral(" Untitled "), alice, t.page.id));
    ASSERT_TRUE(child.success && child.data);
    EXPECT_EQ(child.data->title, "Untitled");
    ASSERT_TRUE(child.data->parent);
    EXPECT_EQ(child.data->parent->id, t.page.id);

    const DataResponse<Page> group = awaitTask(bloc->createGroup(t.story.id, QStringLiteral("G"), alice));
    ASSERT_TRUE(group.data);
    EXPECT_EQ(group.data->type, PageType::group);

    // A page goes to the bin with its direct children; a story is gone for good.
    EXPECT_TRUE(awaitTask(bloc->deleteItem(t.group.id, WritingItemType::page)).success);
    expectSoftDeleted(storedPage(t.group.id));
    // Chapter 1 was not named in the call; it goes to the bin because its parent, the group, does.
    expectSoftDeleted(storedPage(t.child1.id));
    EXPECT_TRUE(awaitTask(bloc->deleteItem(t.otherStory.id, WritingItemType::story)).success);
    EXPECT_FALSE(storedStory(t.otherStory.id));
    // The story's page is removed with it, not put in the bin, so nothing is left to restore.
    EXPECT_FALSE(storedPage(t.otherPage.id));
}

TEST_F(PageTreeBlocStoreTest, ThrownUseCasesAreFailuresAndTheFetchStillEnds)
{
    buildTree();
    // Only the writing of an item and the reading of the story list throw, which are the steps the
    // two checks below go through.
    bloc = makeBloc(std::make_shared<ThrowingUseCase<WritingItem, WritingItemParams>>(),
                    std::make_shared<ThrowingUseCase<QList<Story>, StoryListParams>>());
    const DataResponse<Page> created = awaitTask(bloc->createPage(QStringLiteral("s"), QStringLiteral("t"), alice));
    EXPECT_TRUE(created.success);
    // The missing data is what tells the caller that nothing was created, so data has to be looked
    // at and not success alone.
    EXPECT_FALSE(created.data);

    const PageTreeState state = fetch(QString(), QString(), alice);
    // The exception must not leave the tree loading for good: the fetch ends as loaded, with an
    // empty list.
    EXPECT_EQ(state.status, PageTreeStatus::loaded);
    EXPECT_TRUE(state.treeList.isEmpty());
}
