#include "app/features/writing/widgets/page_tree_view/tree/tree_controller.h"

namespace tree {

namespace {

bool findPath(const QList<TreeNode> &nodes, const QString &key, QList<qsizetype> &path)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const TreeNode &node = nodes.at(i);
        path.append(i);
        if (node.key == key || findPath(node.children, key, path))
            return true;
        path.removeLast();
    }
    return false;
}

// Calls edit on the list that holds the node at the end of the path and on each
// ancestor on the way back up (deepest first), copying only the lists on the path.
template <class EditHolder, class EditAncestor>
void editAlong(QList<TreeNode> &nodes, const QList<qsizetype> &path, qsizetype depth, EditHolder &editHolder,
               EditAncestor &editAncestor)
{
    if (depth == path.size() - 1) {
        editHolder(nodes, path.at(depth));
        return;
    }
    TreeNode &node = nodes[path.at(depth)];
    editAlong(node.children, path, depth + 1, editHolder, editAncestor);
    editAncestor(node);
}

template <class EditHolder, class EditAncestor>
QList<TreeNode> editAt(const QList<TreeNode> &nodes, const QString &key, EditHolder editHolder, EditAncestor editAncestor)
{
    const auto path = pathOf(nodes, key);
    if (!path)
        return nodes;
    QList<TreeNode> out = nodes;
    editAlong(out, *path, 0, editHolder, editAncestor);
    return out;
}

void collectKeys(const TreeNode &node, QList<QString> &keys)
{
    keys.append(node.key);
    for (const TreeNode &child : node.children)
        collectKeys(child, keys);
}

} // namespace

std::optional<QList<qsizetype>> pathOf(const QList<TreeNode> &nodes, const QString &key)
{
    QList<qsizetype> path;
    if (findPath(nodes, key, path))
        return path;
    return std::nullopt;
}

const TreeNode *find(const QList<TreeNode> &nodes, const QString &key)
{
    for (const TreeNode &node : nodes) {
        if (node.key == key)
            return &node;
        if (const TreeNode *found = find(node.children, key))
            return found;
    }
    return nullptr;
}

QList<TreeNode> replace(const QList<TreeNode> &nodes, const QString &key, TreeNode node)
{
    return editAt(
        nodes, key, [&](QList<TreeNode> &holder, qsizetype index) { holder[index] = std::move(node); },
        [](TreeNode &) {});
}

QList<TreeNode> remove(const QList<TreeNode> &nodes, const QString &key)
{
    bool parentTouched = false;
    return editAt(
        nodes, key, [](QList<TreeNode> &holder, qsizetype index) { holder.removeAt(index); },
        [&](TreeNode &ancestor) {
            // Only the direct parent can have lost its last child.
            if (!parentTouched)
                ancestor.hasExpander = !ancestor.children.isEmpty();
            parentTouched = true;
        });
}

QList<TreeNode> addLastChild(const QList<TreeNode> &nodes, const QString &parentKey, TreeNode node)
{
    return editAt(
        nodes, parentKey,
        [&](QList<TreeNode> &holder, qsizetype index) {
            TreeNode &parent = holder[index];
            parent.children.append(std::move(node));
            parent.hasExpander = true;
        },
        [](TreeNode &) {});
}

QList<TreeNode> expandTo(const QList<TreeNode> &nodes, const QString &key)
{
    const auto path = pathOf(nodes, key);
    if (!path)
        return nodes;
    // Lists whose nodes are all expanded already stay shared.
    bool changed = false;
    const TreeNode *node = nullptr;
    const QList<TreeNode> *level = &nodes;
    for (qsizetype index : *path) {
        node = &level->at(index);
        changed = changed || !node->expanded;
        level = &node->children;
    }
    if (!changed)
        return nodes;
    return editAt(
        nodes, key, [](QList<TreeNode> &holder, qsizetype index) { holder[index].expanded = true; },
        [](TreeNode &ancestor) { ancestor.expanded = true; });
}

QList<QString> subtreeKeys(const TreeNode &node)
{
    QList<QString> keys;
    collectKeys(node, keys);
    return keys;
}

} // namespace tree
