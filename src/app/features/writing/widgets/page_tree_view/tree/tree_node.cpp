/*
 * Value equality for tree nodes: a node compares its own fields first and then its child list, and
 * the list comparison calls back into the node's, so the walk goes down only where two trees hold
 * separate lists.
 */
#include "app/features/writing/widgets/page_tree_view/tree/tree_node.h"

bool samePageTreeNode(const PageTreeNode &a, const PageTreeNode &b)
{
    return a.type == b.type && a.id == b.id && a.icon == b.icon && a.isChildPage == b.isChildPage
        && a.parentId == b.parentId && a.syncStatsus == b.syncStatsus && a.pageType == b.pageType
        && a.order == b.order && a.onDemand == b.onDemand;
}

bool TreeNode::sameOwnFields(const TreeNode &other) const
{
    return key == other.key && label == other.label && expanded == other.expanded
        && hasExpander == other.hasExpander && samePageTreeNode(data, other.data);
}

bool TreeNode::operator==(const TreeNode &other) const
{
    return sameOwnFields(other) && sameTreeList(children, other.children);
}

bool sameTreeList(const QList<TreeNode> &a, const QList<TreeNode> &b)
{
    if (sharesData(a, b))
        return true;
    // Different lengths settle it here, which also keeps b.at(i) in range below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}
