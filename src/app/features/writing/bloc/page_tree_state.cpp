/*
 * Derives each new tree state from the one before without altering it, and compares states field
 * by field.
 */
#include "app/features/writing/bloc/page_tree_state.h"

Notebook blankNotebook(const QString &id)
{
    Notebook notebook;
    notebook.id = id;
    notebook.style = QStringLiteral("mint");
    notebook.syncStatus = SyncItemStatus::created;
    return notebook;
}

PageTreeState PageTreeState::copyWith(PageTreeStatus newStatus, Changes changes) const
{
    PageTreeState copy;
    copy.treeList = changes.treeList ? std::move(*changes.treeList) : treeList;
    // An empty string given here clears the selection; only an absent value keeps the present one.
    copy.selectedPageId = changes.selectedPageId ? std::move(*changes.selectedPageId) : selectedPageId;
    copy.notebook = changes.notebook ? std::move(*changes.notebook) : notebook;
    copy.status = newStatus;
    copy.updated = changes.updated;
    return copy;
}

bool PageTreeState::operator==(const PageTreeState &other) const
{
    // Differing reload times make states unequal even over equal trees; the tree lists are
    // compared last, once all else matches.
    return status == other.status && updated == other.updated && selectedPageId == other.selectedPageId
        && notebook == other.notebook && sameTreeList(treeList, other.treeList);
}
