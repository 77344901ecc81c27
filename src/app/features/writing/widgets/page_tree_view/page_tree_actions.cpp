/*
 * Carries edits of the page tree to its holder and builds the nodes that new pages and stories
 * start from. Callers make a changed list from the tree they show, and reload sends that list as
 * one event; the view then redraws from the holder's next loaded state. The confirm and toast
 * helpers keep no state.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree_actions.h"

#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/l10n/velu_localizations.h"
#include <QAbstractButton> // confirm_dialog.h names it without declaring it

#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"

namespace page_tree_actions {

void reload(const PageTreeContext &context, QList<TreeNode> nodes, const QString &selectedPageId)
{
    PageTreeReloaded event;
    event.treeList = std::move(nodes);
    event.selectedPageId = selectedPageId;
    context.pageTree->add(std::move(event));
}

void confirmThen(const QString &message, std::function<void()> action)
{
    StyledDialog::show(new ConfirmDialog(message, std::move(action)));
}

void showExportOutcome(const DataResponse<bool> &response)
{
    const VeluLocalizations texts;
    // A success without data counts as written: value_or(true) then gives the success toast, and
    // just an explicit false stays silent.
    if (!response.success)
        StyledToast::fail(texts.exportFail());
    else if (response.data.value_or(true))
        StyledToast::success(texts.exportSuccess());
}

TreeNode newPageNode(const Page &page, const QString &parentId, bool isChildPage, PageType pageType)
{
    PageTreeNode data(page.id);
    data.type = WritingItemType::page;
    data.icon = QStringLiteral("📖");
    data.isChildPage = isChildPage;
    data.parentId = parentId;
    data.syncStatsus = page.syncStatus;
    data.pageType = pageType;
    data.order = 0;
    // The flag repeats the sync status: the row menu reads the flag, the row layout reads the
    // status, so both are set together.
    data.onDemand = page.syncStatus == SyncItemStatus::onDemand;
    return TreeNode::make(page.id, page.title, std::move(data));
}

TreeNode newStoryNode(const Story &story)
{
    PageTreeNode data(story.id);
    data.type = WritingItemType::story;
    // A missing emoji and an empty one both fall back to the book, so the icon text is never
    // empty.
    data.icon = story.emojiIcon && !story.emojiIcon->isEmpty() ? *story.emojiIcon : QStringLiteral("📖");
    data.isChildPage = false;
    data.pageType = PageType::page;
    data.order = 0;
    data.onDemand = false;
    data.syncStatsus = story.syncStatus;
    return TreeNode::make(story.id, story.title, std::move(data));
}

} // namespace page_tree_actions
