#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/tree_node.h"

#include <QList>
#include <QString>
#include <optional>

// Pure operations on a list of tree nodes. Each gives a new list and leaves its input
// as it was; only the lists on the path to the changed node are copied.
namespace tree {

// Child indices from the top-level list down to the node; absent when the key is not
// in the tree.
std::optional<QList<qsizetype>> pathOf(const QList<TreeNode> &nodes, const QString &key);

// The node with that key at any depth, or null.
const TreeNode *find(const QList<TreeNode> &nodes, const QString &key);

// The node with that key replaced by the given one (which keeps the children it
// carries). Unchanged when the key is not in the tree.
QList<TreeNode> replace(const QList<TreeNode> &nodes, const QString &key, TreeNode node);

// The node with that key taken out with all its children; its parent loses its expander
// when it was the last child. Unchanged when the key is not in the tree.
QList<TreeNode> remove(const QList<TreeNode> &nodes, const QString &key);

// The node added as the last child of the node with parentKey (at any depth), which
// then shows an expander. Unchanged when parentKey is not in the tree.
QList<TreeNode> addLastChild(const QList<TreeNode> &nodes, const QString &parentKey, TreeNode node);

// The node with that key and all its ancestors expanded. Unchanged when the key is not
// in the tree.
QList<TreeNode> expandTo(const QList<TreeNode> &nodes, const QString &key);

// The node at the end of a path, or null when the path does not lead to that key.
const TreeNode *nodeAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, const QString &key);

// The same operations at a known path (from pathOf).
QList<TreeNode> replaceAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, TreeNode node);
QList<TreeNode> removeAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path);
QList<TreeNode> addLastChildAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, TreeNode node);
QList<TreeNode> expandAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path);

// Every key of the subtree under (and including) the node, depth first.
QList<QString> subtreeKeys(const TreeNode &node);

} // namespace tree

// The node list a tree view shows and its selected key. It remembers where it last
// found a key, and a controller made from a changed list may take that over: the open
// page is looked up on every keystroke, and a walk of thousands of nodes each time
// would be most of the cost of relabelling its row.
class TreeController {
public:
    TreeController() = default;
    explicit TreeController(QList<TreeNode> nodes, QString selectedKey = {}, const TreeController *previous = nullptr)
        : nodes_(std::move(nodes)), selectedKey_(std::move(selectedKey))
    {
        if (previous)
            hint_ = previous->hint_;
    }

    const QList<TreeNode> &nodes() const { return nodes_; }
    const QString &selectedKey() const { return selectedKey_; }

    std::optional<QList<qsizetype>> locate(const QString &key) const;
    const TreeNode *find(const QString &key) const;
    QList<TreeNode> replace(const QString &key, TreeNode node) const;
    QList<TreeNode> remove(const QString &key) const;
    TreeController addLastChild(const QString &parentKey, TreeNode node) const;
    QList<TreeNode> expandTo(const QString &key) const;

private:
    struct Hint {
        QString key;
        QList<qsizetype> path;
    };
    QList<TreeNode> nodes_;
    QString selectedKey_;
    mutable std::optional<Hint> hint_;
};
