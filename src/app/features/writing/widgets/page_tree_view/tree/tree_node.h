#pragma once

#include "domain/entities/page_tree_node.h"

#include <QList>
#include <QString>

// One node of the page tree: a story, a top-level page or group, or a child page.
// Nodes are values; their child lists are implicitly shared, so copying a tree of
// thousands of nodes and changing one node copies only the lists on its path.
struct TreeNode {
    QString key; // the item's id, unique across the tree
    QString label; // the item's title, possibly empty
    QList<TreeNode> children;
    bool expanded = false;
    bool hasExpander = false; // exactly when the node has children
    PageTreeNode data{QString()};

    // A leaf, collapsed, with the expander flag following its children.
    static TreeNode make(QString key, QString label, PageTreeNode data, QList<TreeNode> children = {})
    {
        TreeNode node;
        node.key = std::move(key);
        node.label = std::move(label);
        node.hasExpander = !children.isEmpty();
        node.children = std::move(children);
        node.data = std::move(data);
        return node;
    }

    // The node's own fields, its children left out.
    bool sameOwnFields(const TreeNode &other) const;
    // Deep value equality. Child lists that share their data are equal without a walk,
    // which keeps comparing two versions of one large tree cheap.
    bool operator==(const TreeNode &other) const;
};

bool samePageTreeNode(const PageTreeNode &a, const PageTreeNode &b);
bool sameTreeList(const QList<TreeNode> &a, const QList<TreeNode> &b);

// Shares data with the other list: both views of one list (or both empty).
inline bool sharesData(const QList<TreeNode> &a, const QList<TreeNode> &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}
