#pragma once

#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"
#include "domain/core/data_response.h"
#include "domain/entities/writing_item.h"

#include <QString>
#include <functional>

// Steps the tree view, the notebook header and the story rows share.
namespace page_tree_actions {

// Hands a tree changed in place to the holder; an empty id keeps the selection.
void reload(const PageTreeContext &context, QList<TreeNode> nodes, const QString &selectedPageId = {});

// Shows a confirm dialog whose confirm runs the action.
void confirmThen(const QString &message, std::function<void()> action);

// The toasts of an export: success unless nothing was written (data false: the save
// dialog was cancelled), the fail toast on failure.
void showExportOutcome(const DataResponse<bool> &response);

// The node of a page made in the tree: collapsed, no children.
TreeNode newPageNode(const Page &page, const QString &parentId, bool isChildPage, PageType pageType = PageType::page);
TreeNode newStoryNode(const Story &story);

} // namespace page_tree_actions
