/*
 * Finds nodes by key in a nested list and makes edited copies of that list. An edit first turns
 * the key into a path of indexes, then copies only the lists along that path and leaves the input
 * as it was; other subtrees stay shared with it, which lets the tree model skip them. For an
 * unknown key the edits give back the list unchanged. The controller methods wrap the free
 * functions and remember the last path found, so repeated work on one node avoids a full search.
 */
#include "app/features/writing/widgets/page_tree_view/tree/tree_controller.h"

namespace tree {

namespace {

// Searches depth first, a node before its children. Each index is taken off again if its branch
// fails, so after a failed search the path is as long as before the call.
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
    // Non-const access detaches this level from the source list. The siblings are copied as nodes,
    // but their child lists remain shared.
    TreeNode &node = nodes[path.at(depth)];
    editAlong(node.children, path, depth + 1, editHolder, editAncestor);
    // Runs after the recursion, so the ancestor is seen with its edited children.
    editAncestor(node);
}

template <class EditHolder, class EditAncestor>
QList<TreeNode> editAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, EditHolder editHolder,
                       EditAncestor editAncestor)
{
    // An empty path names no node. Any other path must fit the list, as the indexes are not
    // checked on the way down.
    if (path.isEmpty())
        return nodes;
    QList<TreeNode> out = nodes;
    editAlong(out, path, 0, editHolder, editAncestor);
    return out;
}

void collectKeys(const TreeNode &node, QList<QString> &keys)
{
    keys.append(node.key);
    for (const TreeNode &child : node.children)
        collectKeys(child, keys);
}

} // namespace

// The path holds one index per level: 2, 0 is the first child of the third top-level node.
std::optional<QList<qsizetype>> pathOf(const QList<TreeNode> &nodes, const QString &key)
{
    QList<qsizetype> path;
    if (findPath(nodes, key, path))
        return path;
    return std::nullopt;
}

// The result points into the given list and is valid only as long as that list is neither changed
// nor destroyed.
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

// Accepts a path that may be out of date: an index out of range, a different key at the end or an
// empty path gives null.
const TreeNode *nodeAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, const QString &key)
{
    const QList<TreeNode> *level = &nodes;
    const TreeNode *node = nullptr;
    for (qsizetype index : path) {
        if (index < 0 || index >= level->size())
            return nullptr;
        node = &level->at(index);
        level = &node->children;
    }
    return node && node->key == key ? node : nullptr;
}

// The node takes its own children along, so the old subtree is replaced as a whole.
QList<TreeNode> replaceAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, TreeNode node)
{
    return editAt(
        nodes, path, [&](QList<TreeNode> &holder, qsizetype index) { holder[index] = std::move(node); },
        [](TreeNode &) {});
}

QList<TreeNode> removeAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path)
{
    // Ancestors are visited deepest first. For the path 0, 1, 2 the first visit is to node 0, 1,
    // whose expander is worked out again; node 0 keeps its flag.
    bool parentTouched = false;
    return editAt(
        nodes, path, [](QList<TreeNode> &holder, qsizetype index) { holder.removeAt(index); },
        [&](TreeNode &ancestor) {
            // Only the direct parent can have lost its last child.
            if (!parentTouched)
                ancestor.hasExpander = !ancestor.children.isEmpty();
            parentTouched = true;
        });
}

QList<TreeNode> addLastChildAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path, TreeNode node)
{
    return editAt(
        nodes, path,
        [&](QList<TreeNode> &holder, qsizetype index) {
            TreeNode &parent = holder[index];
            parent.children.append(std::move(node));
            // The parent gains an expander but is not opened; a caller that wants the child
            // visible calls expandTo on the result.
            parent.hasExpander = true;
        },
        [](TreeNode &) {});
}

// Opens the node at the end of the path as well as its ancestors. The check comes first because
// editAt would copy the lists on the path even if no flag changed.
QList<TreeNode> expandAt(const QList<TreeNode> &nodes, const QList<qsizetype> &path)
{
    // Lists whose nodes are all expanded already stay shared.
    bool changed = false;
    const QList<TreeNode> *level = &nodes;
    for (qsizetype index : path) {
        const TreeNode &node = level->at(index);
        changed = changed || !node.expanded;
        level = &node.children;
    }
    if (!changed)
        return nodes;
    return editAt(
        nodes, path, [](QList<TreeNode> &holder, qsizetype index) { holder[index].expanded = true; },
        [](TreeNode &ancestor) { ancestor.expanded = true; });
}

QList<TreeNode> replace(const QList<TreeNode> &nodes, const QString &key, TreeNode node)
{
    const auto path = pathOf(nodes, key);
    return path ? replaceAt(nodes, *path, std::move(node)) : nodes;
}

QList<TreeNode> remove(const QList<TreeNode> &nodes, const QString &key)
{
    const auto path = pathOf(nodes, key);
    return path ? removeAt(nodes, *path) : nodes;
}

QList<TreeNode> addLastChild(const QList<TreeNode> &nodes, const QString &parentKey, TreeNode node)
{
    const auto path = pathOf(nodes, parentKey);
    return path ? addLastChildAt(nodes, *path, std::move(node)) : nodes;
}

QList<TreeNode> expandTo(const QList<TreeNode> &nodes, const QString &key)
{
    const auto path = pathOf(nodes, key);
    return path ? expandAt(nodes, *path) : nodes;
}

// The node's own key comes first, followed by its descendants in display order.
QList<QString> subtreeKeys(const TreeNode &node)
{
    QList<QString> keys;
    collectKeys(node, keys);
    return keys;
}

} // namespace tree

// --- controller ---

std::optional<QList<qsizetype>> TreeController::locate(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    // The remembered path is used only if it still leads to this key in the present nodes.
    // Otherwise the tree is searched again and the hint is replaced when the key is found.
    if (hint_ && hint_->key == key && tree::nodeAt(nodes_, hint_->path, key))
        return hint_->path;
    auto path = tree::pathOf(nodes_, key);
    if (path)
        hint_ = Hint{key, *path};
    return path;
}

// The pointer refers to a node inside this controller's list, so it must not be kept beyond that
// list.
const TreeNode *TreeController::find(const QString &key) const
{
    const auto path = locate(key);
    return path ? tree::nodeAt(nodes_, *path, key) : nullptr;
}

QList<TreeNode> TreeController::replace(const QString &key, TreeNode node) const
{
    const auto path = locate(key);
    return path ? tree::replaceAt(nodes_, *path, std::move(node)) : nodes_;
}

QList<TreeNode> TreeController::remove(const QString &key) const
{
    const auto path = locate(key);
    return path ? tree::removeAt(nodes_, *path) : nodes_;
}

// Returns a controller instead of a bare list so that expandTo can follow directly on the tree
// with the new child. The selected key is carried over, and an unknown parent leaves the nodes as
// they are.
TreeController TreeController::addLastChild(const QString &parentKey, TreeNode node) const
{
    const auto path = locate(parentKey);
    QList<TreeNode> nodes = path ? tree::addLastChildAt(nodes_, *path, std::move(node)) : nodes_;
    return TreeController(std::move(nodes), selectedKey_, this);
}

QList<TreeNode> TreeController::expandTo(const QString &key) const
{
    const auto path = locate(key);
    return path ? tree::expandAt(nodes_, *path) : nodes_;
}
