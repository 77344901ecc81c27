#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/tree_node.h"
#include "core/utils/date_time.h"
#include "domain/entities/writing_item.h"

#include <QList>
#include <QString>
#include <optional>

// Never stored.
enum class PageTreeStatus {
    loading, // a fetch runs; the tree shows its placeholder
    loaded, // the tree is ready to show
    notebookUpdated, // only the notebook changed: the header follows, the tree does not rebuild
};

// The notebook that stands in before one is known: the default notebook, or the one
// with that id before it has been read.
Notebook blankNotebook(const QString &id = {});

struct PageTreeState {
    QList<TreeNode> treeList; // the story nodes in story order
    QString selectedPageId; // empty: none
    Notebook notebook = blankNotebook();
    PageTreeStatus status = PageTreeStatus::loading;
    std::optional<DateTime> updated; // local time of the last in-place reload

    // What a copy changes. `updated` does not fall back: a copy without it has none,
    // so every emission but a reload's clears it.
    struct Changes {
        std::optional<QList<TreeNode>> treeList;
        std::optional<QString> selectedPageId;
        std::optional<Notebook> notebook;
        std::optional<DateTime> updated;
    };
    PageTreeState copyWith(PageTreeStatus newStatus, Changes changes = {}) const;

    bool operator==(const PageTreeState &other) const;
};
