/*
 * Builds the tree of stories, pages and child pages of a notebook and carries out changes to those
 * items. A fetch goes from page to story to notebook, then lists the stories and two levels of
 * pages, and emits one loaded state at the end. The other event handlers put ready-made data into
 * the state or queue such a fetch. Create, update, delete and export calls only answer their
 * caller: they emit no state, so the tree changes through events alone. Errors thrown by a use
 * case become failed answers in callSafely.
 */
#include "app/features/writing/bloc/page_tree_bloc.h"

#include "app/features/writing/bloc/open_page_document.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QString bookIcon = QStringLiteral("📖");

// A use case's answer; an error it throws is a failed answer, so a fetch always ends.
template <class T, class P>
QCoro::Task<DataResponse<T>> callSafely(std::shared_ptr<UseCase<T, P>> useCase, P params)
{
    // The call and the wait are both inside the try, so an error thrown while the task is made and
    // one thrown while it runs end the same way. useCase and params are taken by value, so they
    // live in the coroutine's frame across the wait.
    try {
        auto task = useCase->call(std::move(params));
        DataResponse<T> response = co_await std::move(task);
        co_return response;
    } catch (...) {
        co_return DataResponse<T>::fail(failureFromCurrentException());
    }
}

User userWithId(const QString &id)
{
    User user;
    user.id = id;
    return user;
}

Story storyWithId(const QString &id)
{
    Story story;
    story.id = id;
    return story;
}

Page pageWithId(const QString &id)
{
    Page page;
    page.id = id;
    return page;
}

// Leaves params.id unset: creates and updates carry the id, if there is one, inside the item,
// while reads and deletes set params.id instead.
WritingItemParams itemParams(WritingItemType type, WritingItem item)
{
    WritingItemParams params;
    params.type = type;
    params.item = std::move(item);
    return params;
}

// A create answers success whatever happened; the item is there only when one was made.
template <class T>
DataResponse<T> createdItem(const DataResponse<WritingItem> &response)
{
    DataResponse<T> out = DataResponse<T>::ok();
    // The type test comes before std::get, which would throw on another alternative. A failed or
    // empty answer leaves the result a success without data, so callers must test the data to
    // learn whether an item was made.
    if (response.success && response.data && std::holds_alternative<T>(*response.data))
        out.data = std::get<T>(*response.data);
    return out;
}

// Builds the fields a page and a group have in common. The id and parent stay unset: createPage
// adds the parent, createGroup changes the type.
Page newPageRecord(const QString &storyId, const QString &title, const QString &authorId)
{
    Page page;
    page.title = title; // the store trims it
    page.status = 0;
    page.pageView = 0;
    page.shareStatus = 0;
    page.order = -1; // the store puts it after the story's live top-level pages
    page.isPublished = false;
    page.type = PageType::page;
    page.author = userWithId(authorId);
    page.story = storyWithId(storyId);
    page.syncStatus = SyncItemStatus::created;
    return page;
}

} // namespace

TreeNode storyTreeNode(const Story &story, QList<TreeNode> pages)
{
    PageTreeNode data(story.id);
    data.type = WritingItemType::story;
    // An icon that is missing and one that is an empty string both fall back to the book.
    data.icon = story.emojiIcon && !story.emojiIcon->isEmpty() ? *story.emojiIcon : bookIcon;
    data.syncStatsus = story.syncStatus;
    data.pageType = PageType::page;
    data.order = story.order;
    return TreeNode::make(story.id, story.title, std::move(data), std::move(pages));
}

// parentId holds a story's id for a top-level page and a page's id for a child, so isChildPage is
// needed to tell which kind it is.
TreeNode pageTreeNode(const Page &page, const QString &parentId, bool isChildPage, QList<TreeNode> children)
{
    PageTreeNode data(page.id);
    data.type = WritingItemType::page;
    data.icon = bookIcon;
    data.isChildPage = isChildPage;
    data.parentId = parentId;
    data.syncStatsus = page.syncStatus;
    data.pageType = page.type;
    data.order = page.order;
    data.onDemand = page.syncStatus == SyncItemStatus::onDemand;
    return TreeNode::make(page.id, page.title, std::move(data), std::move(children));
}

PageTreeBloc::PageTreeBloc(std::shared_ptr<PageList> getPageListByParent,
                           std::shared_ptr<StoryList> getStoryListByNotebook,
                           std::shared_ptr<PageList> getPageListByStory, std::shared_ptr<ItemRead> getWritingItem,
                           std::shared_ptr<ItemWrite> deleteWritingItem, std::shared_ptr<ItemCreate> createWritingItem,
                           std::shared_ptr<ItemWrite> updateWritingItem,
                           std::shared_ptr<NotebookList> getNotebookListByUser, std::shared_ptr<Export> exportPage,
                           std::shared_ptr<Export> exportStory, std::shared_ptr<Export> exportNotebook,
                           std::function<QString()> signedInUserId, QObject *parent)
    : Bloc(PageTreeState{}, parent), getPageListByParent_(std::move(getPageListByParent)),
      getStoryListByNotebook_(std::move(getStoryListByNotebook)), getPageListByStory_(std::move(getPageListByStory)),
      getWritingItem_(std::move(getWritingItem)), deleteWritingItem_(std::move(deleteWritingItem)),
      createWritingItem_(std::move(createWritingItem)), updateWritingItem_(std::move(updateWritingItem)),
      getNotebookListByUser_(std::move(getNotebookListByUser)), exportPage_(std::move(exportPage)),
      exportStory_(std::move(exportStory)), exportNotebook_(std::move(exportNotebook)),
      signedInUserId_(std::move(signedInUserId))
{
}

// --- events ---

QCoro::Task<void> PageTreeBloc::handle(PageTreeFetched event)
{
    const LifetimeToken alive = lifetime();
    // Starts again from a default state while the reads run, so the selection goes too; a sender
    // that wants to keep it must put it in the event, as the PageTreeRefresh handler does.
    emitState(PageTreeState{});

    Notebook notebook = blankNotebook(event.notebookId);
    QString userId = event.author;

    // The page is read for its author and story, unless the sender has just read it.
    QString storyId = event.storyId;
    // With both ids given the page read is skipped, and the user stays event.author. With only a
    // page id, the page's own author and story take over.
    bool found = !event.id.isEmpty() && !storyId.isEmpty();
    if (!event.id.isEmpty() && !found) {
        const std::optional<Page> page = co_await readItem<Page>(WritingItemType::page, event.id);
        if (!alive)
            co_return;
        if (page) {
            found = true;
            if (page->author)
                userId = page->author->id;
            storyId = page->story ? page->story->id : QString();
        }
    }
    // found stays false when the page could not be read; the notebook is then the one named in the
    // event.
    if (found) {
        const std::optional<Story> story = co_await readItem<Story>(WritingItemType::story, storyId);
        if (!alive)
            co_return;
        if (story && story->notebook)
            notebook = *story->notebook;
    }

    if (!notebook.id.isEmpty()) {
        const std::optional<Notebook> stored = co_await readItem<Notebook>(WritingItemType::notebook, notebook.id);
        if (!alive)
            co_return;
        if (stored)
            notebook = *stored;
    }

    StoryListParams storyParams{.userId = userId, .notebookId = notebook.id};
    const DataResponse<QList<Story>> stories = co_await callSafely(getStoryListByNotebook_, storyParams);
    if (!alive)
        co_return;

    QList<TreeNode> storyNodes;
    // A failed list is treated as an empty one: the handler goes on and emits loaded with no
    // stories.
    if (stories.success && stories.data) {
        for (const Story &story : *stories.data) {
            // The reads run one after another: one per story and one per top-level page. Two
            // stories with three top-level pages each take 2 + 6 = 8 page lists. Children of child
            // pages are not read, so they do not appear in the tree.
            PageListParams topParams{.storyId = story.id};
            const QList<Page> top = co_await listPages(getPageListByStory_, topParams);
            if (!alive)
                co_return;
            QList<TreeNode> pageNodes;
            pageNodes.reserve(top.size());
            for (const Page &page : top) {
                PageListParams childParams{.parentId = page.id};
                const QList<Page> children = co_await listPages(getPageListByParent_, childParams);
                // The lifetime is checked after each wait, inside the loops too, because the next
                // read uses members of the bloc.
                if (!alive)
                    co_return;
                QList<TreeNode> childNodes;
                childNodes.reserve(children.size());
                for (const Page &child : children)
                    childNodes.append(pageTreeNode(child, page.id, true));
                pageNodes.append(pageTreeNode(page, story.id, false, std::move(childNodes)));
            }
            storyNodes.append(storyTreeNode(story, std::move(pageNodes)));
        }
    }

    // The pause follows the reads, so the loaded state comes at least 500 ms after the reset
    // above, even for an empty notebook.
    co_await PlatformServices::delay().wait(500ms);
    if (!alive)
        co_return;
    PageTreeState::Changes changes{.treeList = std::move(storyNodes), .selectedPageId = event.id, .notebook = notebook};
    emitState(state().copyWith(PageTreeStatus::loaded, std::move(changes)));
}

// The sender hands over the tree along with the id, so a selection costs no read.
QCoro::Task<void> PageTreeBloc::handle(PageSelected event)
{
    PageTreeState::Changes changes{.treeList = std::move(event.treeList), .selectedPageId = event.id};
    emitState(state().copyWith(PageTreeStatus::loaded, std::move(changes)));
    co_return;
}

// Only queues a fetch, which does the work. The current selection is read here, before that fetch
// resets the state. With a page id the author is left unset, as the fetch takes it from the page.
QCoro::Task<void> PageTreeBloc::handle(PageTreeRefresh event)
{
    PageTreeFetched fetch;
    fetch.id = event.selectedPageId.isEmpty() ? state().selectedPageId : event.selectedPageId;
    // With no page to find the notebook and the user by, the tree shows the signed-in
    // user's default notebook (an empty author would list nobody's stories).
    if (fetch.id.isEmpty() && signedInUserId_)
        fetch.author = signedInUserId_();
    add(std::move(fetch));
    co_return;
}

// Takes a tree the sender has already built. An empty selectedPageId means keep the present
// selection, unlike PageSelected, which sets the id as it comes.
QCoro::Task<void> PageTreeBloc::handle(PageTreeReloaded event)
{
    PageTreeState::Changes changes{
        .treeList = std::move(event.treeList),
        .selectedPageId = event.selectedPageId.isEmpty() ? state().selectedPageId : event.selectedPageId,
        .updated = DateTime::now(),
    };
    emitState(state().copyWith(PageTreeStatus::loaded, std::move(changes)));
    co_return;
}

// Changes the notebook alone, under a status of its own, so a listener can tell it from a loaded
// tree.
QCoro::Task<void> PageTreeBloc::handle(NotebookUpdated event)
{
    PageTreeState::Changes changes{.notebook = std::move(event.notebook)};
    emitState(state().copyWith(PageTreeStatus::notebookUpdated, std::move(changes)));
    co_return;
}

// --- operations ---

QCoro::Task<DataResponse<Page>> PageTreeBloc::createPage(QString storyId, QString title, QString authorId,
                                                         QString parentId)
{
    Page page = newPageRecord(storyId, title, authorId);
    // An empty parentId still gives the record a parent with an empty id, whereas createGroup sets
    // none.
    page.parent = pageWithId(parentId);
    WritingItemParams params = itemParams(WritingItemType::page, std::move(page));
    const DataResponse<WritingItem> response = co_await callSafely(createWritingItem_, std::move(params));
    co_return createdItem<Page>(response);
}

QCoro::Task<DataResponse<Page>> PageTreeBloc::createGroup(QString storyId, QString title, QString authorId)
{
    // A group is stored as a page record; its type alone sets it apart, so the item type in the
    // params stays page.
    Page group = newPageRecord(storyId, title, authorId);
    group.type = PageType::group;
    WritingItemParams params = itemParams(WritingItemType::page, std::move(group));
    const DataResponse<WritingItem> response = co_await callSafely(createWritingItem_, std::move(params));
    co_return createdItem<Page>(response);
}

QCoro::Task<DataResponse<Story>> PageTreeBloc::createStory(QString emoji, QString notebookId, QString title,
                                                           QString authorId)
{
    // The story is sent without an id; the caller finds the created one, if any, in the answer's
    // data.
    Story story;
    story.title = title;
    story.status = 0;
    story.order = -1;
    story.author = userWithId(authorId);
    story.notebook = blankNotebook(notebookId);
    story.emojiIcon = emoji;
    story.syncStatus = SyncItemStatus::created;
    WritingItemParams params = itemParams(WritingItemType::story, std::move(story));
    const DataResponse<WritingItem> response = co_await callSafely(createWritingItem_, std::move(params));
    co_return createdItem<Story>(response);
}

QCoro::Task<DataResponse<Notebook>> PageTreeBloc::createNotebook(QString emoji, QString style, QString title,
                                                                 QString authorId)
{
    Notebook notebook;
    notebook.author = userWithId(authorId);
    notebook.title = title;
    notebook.status = 0;
    notebook.emojiIcon = emoji;
    notebook.style = style;
    notebook.syncStatus = SyncItemStatus::created;
    WritingItemParams params = itemParams(WritingItemType::notebook, std::move(notebook));
    const DataResponse<WritingItem> response = co_await callSafely(createWritingItem_, std::move(params));
    co_return createdItem<Notebook>(response);
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::updateGroup(QString groupId, QString title)
{
    // A page update stores title, content and status together. Renaming from the tree
    // must change the title only: a draft or link row has content of its own, which an
    // empty record would wipe (and sync would then push the loss).
    const std::optional<Page> stored = co_await readItem<Page>(WritingItemType::page, groupId);
    Page group;
    if (stored) {
        // Starts from the whole stored page, so that only title and sync status change: a page
        // titled Plan with content abc, renamed to Ideas, is sent as Ideas with content abc.
        group = *stored;
    } else {
        group.id = groupId;
        group.status = 0;
        group.order = -1;
        group.type = PageType::page;
    }
    group.title = title;
    group.syncStatus = SyncItemStatus::updated;
    WritingItemParams params = itemParams(WritingItemType::page, std::move(group));
    const DataResponse<bool> response = co_await callSafely(updateWritingItem_, std::move(params));
    co_return response;
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::updateStory(QString emoji, QString storyId, QString title)
{
    Story story;
    story.id = storyId;
    story.title = title;
    story.emojiIcon = emoji;
    story.status = 0;
    story.order = -1;
    story.syncStatus = SyncItemStatus::updated;
    WritingItemParams params = itemParams(WritingItemType::story, std::move(story));
    const DataResponse<bool> response = co_await callSafely(updateWritingItem_, std::move(params));
    co_return response;
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::updateNotebook(QString emoji, QString notebookId, QString style,
                                                             QString title)
{
    // The record is built from the arguments alone, so the caller must pass title, emoji and style
    // together, the unchanged ones included.
    Notebook notebook;
    notebook.id = notebookId;
    notebook.title = title;
    notebook.emojiIcon = emoji;
    notebook.style = style;
    notebook.status = 0;
    notebook.syncStatus = SyncItemStatus::updated;
    WritingItemParams params = itemParams(WritingItemType::notebook, std::move(notebook));
    const DataResponse<bool> response = co_await callSafely(updateWritingItem_, std::move(params));
    co_return response;
}

void PageTreeBloc::setOpenPage(OpenPageDocument *openPage)
{
    // Borrowed, not owned. It may be null; callOnceStored then skips the wait for unsaved edits.
    openPage_ = openPage;
}

// For operations that read or remove stored text, so that they come after the open page's last
// edit. useCase is a reference used after the wait, so it must outlive the coroutine: the callers
// pass members of the bloc.
template <class T, class P>
QCoro::Task<DataResponse<T>> PageTreeBloc::callOnceStored(const std::shared_ptr<UseCase<T, P>> &useCase, P params)
{
    // The open page lives as long as the process; a test may have none. What cannot be
    // stored is not lost (it stays in the page and is retried): the operation goes on
    // with the stored text.
    if (QPointer<OpenPageDocument> openPage = openPage_)
        co_await openPage->stored(OpenPageDocument::IfUnsaved::goOn);
    co_return co_await callSafely(useCase, std::move(params));
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::deleteItem(QString id, WritingItemType type)
{
    WritingItemParams params;
    params.type = type;
    params.id = id;
    // Pages, groups included, are deleted softly; stories and notebooks are not.
    params.isSoftDelete = type == WritingItemType::page;
    const DataResponse<bool> response = co_await callOnceStored(deleteWritingItem_, std::move(params));
    co_return response;
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::exportPage(QString pageId)
{
    ExportParams params{.id = pageId};
    // The open page is stored first, so the export has the keys typed just before it unless that
    // save fails.
    const DataResponse<bool> response = co_await callOnceStored(exportPage_, std::move(params));
    co_return response;
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::exportStory(QString storyId)
{
    ExportParams params{.id = storyId};
    const DataResponse<bool> response = co_await callOnceStored(exportStory_, std::move(params));
    co_return response;
}

QCoro::Task<DataResponse<bool>> PageTreeBloc::exportNotbook(QString notebookId, QString userId)
{
    ExportParams params{.id = notebookId, .userId = userId};
    const DataResponse<bool> response = co_await callOnceStored(exportNotebook_, std::move(params));
    co_return response;
}

QCoro::Task<DataResponse<QList<Notebook>>> PageTreeBloc::getNotebookList(QString userId)
{
    const DataResponse<QList<Notebook>> response = co_await callSafely(getNotebookListByUser_, std::move(userId));
    co_return response;
}

// --- reads ---

QCoro::Task<QList<Page>> PageTreeBloc::listPages(std::shared_ptr<PageList> useCase, PageListParams params)
{
    // Success is not tested: a call without data counts as an empty list.
    const DataResponse<QList<Page>> response = co_await callSafely(std::move(useCase), std::move(params));
    // In the tree, a story or page whose list fails therefore shows without children, and the
    // fetch goes on with the next one.
    co_return response.data.value_or(QList<Page>());
}

// type and T must name the same kind of item, for example page with Page. No data, a failure and
// an item of another kind all give nullopt, so the caller cannot tell them apart.
template <class T>
QCoro::Task<std::optional<T>> PageTreeBloc::readItem(WritingItemType type, QString id)
{
    WritingItemParams params;
    params.type = type;
    params.id = id;
    const DataResponse<WritingItem> response = co_await callSafely(getWritingItem_, std::move(params));
    if (response.success && response.data && std::holds_alternative<T>(*response.data))
        co_return std::get<T>(*response.data);
    co_return std::nullopt;
}
