/*
 * Builds the context menu of a story row and carries out its actions. Page creation, export and
 * deletion run as coroutines on the page tree bloc, while adding a group and editing a story go
 * through dialogs that call back with the result. Where the tree changes, the action looks at the
 * tree held by the context at that moment, derives an edited copy of its node list and passes that
 * to reload. Adding a page and deleting a story also send an event to the writing bloc.
 */
#include "app/features/writing/widgets/page_tree_view/story_list_item.h"

#include "app/core/state/async.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_actions.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_dialogs.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/overlay/styled_toast.h"

#include <QPointer>

using namespace page_tree_actions;

StoryListItem::StoryListItem(const PageTreeContext *context, QObject *parent) : QObject(parent), context_(context) {}

// The handlers capture the node by value, so they keep working on the key, title and icon the row
// had when the menu was built. They call through this object, which must outlive the items.
QList<DesktopContextMenuItem> StoryListItem::menuItems(const TreeNode &story)
{
    const VeluLocalizations texts;
    QList<DesktopContextMenuItem> items;
    // The shortcut texts are labels only: the keys belong to the writing screen.
    items.append({Glyphs::add, texts.addItem(texts.page()), [this, story] { addPage(story); }, QStringLiteral("Ctrl+Alt+N")});
    items.append({Glyphs::add, texts.addItem(texts.group()), [this, story] { addGroup(story); }, {}});
    items.append(DesktopContextMenuItem::divider());
    items.append({Glyphs::edit, texts.edit(), [this, story] { editStory(story); }, {}});
    items.append({Glyphs::exportFile, texts.export_(), [this, id = story.key] { exportStory(id); }, {}});
    items.append({Glyphs::delete_, texts.delete_(), [this, story] { deleteStory(story); }, {}});
    return items;
}

void StoryListItem::addPage(const TreeNode &story)
{
    launch(addPageFlow(story.key), QStringLiteral("adding a page"));
}

QCoro::Task<void> StoryListItem::addPageFlow(QString storyId)
{
    // The object may be destroyed while the request runs. The guard lives in the coroutine frame
    // and is tested before the context is used again.
    QPointer<StoryListItem> self(this);
    const PageTreeContext *context = context_;
    auto task = context->pageTree->createPage(storyId, VeluLocalizations().untitledPage(), context->userId());
    const DataResponse<Page> created = co_await std::move(task);
    if (!self || !created.success || !created.data)
        co_return;
    const Page &page = *created.data;
    // The story may have left the tree during the wait. addLastChild would then return the nodes
    // unchanged, yet the code below would still select and open the page.
    if (!context->tree().find(storyId))
        co_return;
    TreeNode node = newPageNode(page, storyId, false);
    node.data.onDemand = false;
    // The story opens to show the new page, which is selected and opened.
    const TreeController added = context->tree().addLastChild(storyId, std::move(node));
    // expandTo has to run on the controller returned by addLastChild, because the context's tree
    // does not contain the new page yet.
    reload(*context, added.expandTo(page.id), page.id);
    context->writing->add(PageFetched{.pageId = page.id});
    StyledToast::success(VeluLocalizations().addSuccess());
}

void StoryListItem::addGroup(const TreeNode &story)
{
    const PageTreeContext *context = context_;
    const QString storyId = story.key;
    page_tree_dialogs::showGroupDialog(FormType::create, storyId, std::nullopt, [context, storyId](Page group) {
        // The row is looked up when the dialog delivers its group, not when it opens, since the
        // tree can change in between.
        if (!context->tree().find(storyId))
            return;
        TreeNode node = newPageNode(group, storyId, false, PageType::group);
        node.data.onDemand = false;
        // Selected, not opened: the editor stays on the page it shows.
        const TreeController added = context->tree().addLastChild(storyId, std::move(node));
        reload(*context, added.expandTo(group.id), group.id);
        StyledToast::success(VeluLocalizations().addSuccess());
    });
}

void StoryListItem::editStory(const TreeNode &story)
{
    Story edited;
    edited.title = story.label;
    edited.id = story.key;
    edited.emojiIcon = story.data.icon;
    edited.status = 0;
    edited.order = -1;
    const PageTreeContext *context = context_;
    page_tree_dialogs::showStoryDialog(FormType::edit, QString(), edited, [context](Story result) {
        const TreeNode *node = context->tree().find(result.id);
        if (!node)
            return;
        // replace swaps the whole node, subtree included, so the edit starts from a copy of the
        // current node and keeps its children and expansion.
        TreeNode copy = *node;
        copy.label = result.title;
        // A result without an icon leaves the present one in place.
        copy.data = copy.data.copyWith(result.emojiIcon.value_or(copy.data.icon));
        reload(*context, context->tree().replace(result.id, std::move(copy)));
        StyledToast::success(VeluLocalizations().updateSuccess());
    });
}

void StoryListItem::exportStory(const QString &storyId)
{
    launch(exportFlow(storyId), QStringLiteral("exporting the story"));
}

QCoro::Task<void> StoryListItem::exportFlow(QString storyId)
{
    QPointer<StoryListItem> self(this);
    auto task = context_->pageTree->exportStory(storyId);
    const DataResponse<bool> response = co_await std::move(task);
    showExportOutcome(response);
}

void StoryListItem::deleteStory(const TreeNode &story)
{
    QPointer<StoryListItem> self(this);
    const QString id = story.key;
    // The confirmation can come after this object is gone, in which case nothing is deleted.
    confirmThen(VeluLocalizations().confirmDeleteStory(), [self, id] {
        if (self)
            launch(self->deleteFlow(id), QStringLiteral("deleting the story"));
    });
}

QCoro::Task<void> StoryListItem::deleteFlow(QString storyId)
{
    QPointer<StoryListItem> self(this);
    const PageTreeContext *context = context_;
    auto task = context->pageTree->deleteItem(storyId, WritingItemType::story);
    const DataResponse<bool> response = co_await std::move(task);
    if (!self || !response.success)
        co_return;
    // The row goes only after the bloc reports success, so a failed deletion leaves the tree as it
    // was.
    reload(*context, context->tree().remove(storyId));
    context->writing->add(WritingItemDeleted{.id = storyId, .type = WritingItemType::story});
    StyledToast::success(VeluLocalizations().deleteSuccess());
}
