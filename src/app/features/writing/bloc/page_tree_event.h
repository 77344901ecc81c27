#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/tree_node.h"
#include "domain/entities/writing_item.h"

#include <QList>
#include <QString>

// The events of PageTreeBloc, value-compared. Which of the two common fields an event
// reads is told at each.
struct PageTreeEvent {
    QString id;
    QList<TreeNode> treeList;

    bool operator==(const PageTreeEvent &other) const { return id == other.id && sameTreeList(treeList, other.treeList); }
};

// Builds the tree from the store. id: the page to select (may be empty); treeList unread.
struct PageTreeFetched : PageTreeEvent {
    QString notebookId;
    QString author; // a user id
    // The page's story, when the sender has just read the page: with `author` as the
    // page's own author, the page is not read again.
    QString storyId;

    bool operator==(const PageTreeFetched &) const = default;
};

// A page was tapped. id: the page to mark; treeList: the tree expanded to it.
struct PageSelected : PageTreeEvent {
    bool operator==(const PageSelected &) const = default;
};

// Fetch again around a page; neither common field is read.
struct PageTreeRefresh : PageTreeEvent {
    QString selectedPageId;

    bool operator==(const PageTreeRefresh &) const = default;
};

// The view changed the tree in place. treeList: the changed tree; id unread.
// An empty selectedPageId keeps the selection.
struct PageTreeReloaded : PageTreeEvent {
    QString selectedPageId;

    bool operator==(const PageTreeReloaded &) const = default;
};

// The header's notebook was edited; neither common field is read.
struct NotebookUpdated : PageTreeEvent {
    Notebook notebook;

    bool operator==(const NotebookUpdated &) const = default;
};
