/*
 * Turns a list of tree nodes into rows and keeps them in step with later lists. apply compares the
 * new list with the items level by level: applyChildren first makes the keys of a level match,
 * then update takes over each node's fields and descends where the child list differs. Items are
 * owned by their parent and found through their key or through the pointer in a model index. Each
 * item stores its own row number, so renumber has to run after a change of order and before the
 * matching end call tells the view.
 */
#include "app/features/writing/widgets/page_tree_view/tree/page_tree_model.h"

#include <QSet>

PageTreeModel::PageTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

PageTreeModel::~PageTreeModel() = default;

QList<PageTreeModel::Expansion> PageTreeModel::apply(const QList<TreeNode> &nodes)
{
    // Items are collected instead of indexes because rows can still shift during the walk; the
    // indexes are made once the tree has its final shape.
    QList<Item *> expandedItems;
    if (!sharesData(root_.node.children, nodes)) {
        root_.node.children = nodes;
        applyChildren(&root_, root_.node.children, expandedItems);
    }
    QList<Expansion> out;
    out.reserve(expandedItems.size());
    for (Item *item : expandedItems)
        out.append({indexOfItem(item), item->node.expanded});
    return out;
}

// The key is changed before the signals go out, so a view that reads SelectedRole in response gets
// the new answer for both rows. The key is kept even if no row has it yet.
void PageTreeModel::setSelectedKey(const QString &key)
{
    if (key == selectedKey_)
        return;
    const QModelIndex before = indexOf(selectedKey_);
    selectedKey_ = key;
    const QModelIndex after = indexOf(selectedKey_);
    if (before.isValid())
        Q_EMIT dataChanged(before, before, {SelectedRole});
    if (after.isValid())
        Q_EMIT dataChanged(after, after, {SelectedRole});
}

void PageTreeModel::noteExpanded(const QModelIndex &index, bool expanded)
{
    // An invalid index maps to the root item, which is no row and has no expansion to note.
    if (Item *item = itemOf(index); item != &root_)
        item->node.expanded = expanded;
}

const TreeNode *PageTreeModel::nodeAt(const QModelIndex &index) const
{
    const Item *item = itemOf(index);
    return item == &root_ ? nullptr : &item->node;
}

QModelIndex PageTreeModel::indexOf(const QString &key) const
{
    if (key.isEmpty())
        return {};
    const Item *item = byKey_.value(key);
    return item ? indexOfItem(item) : QModelIndex();
}

QModelIndex PageTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Item *owner = itemOf(parent);
    if (column != 0 || row < 0 || row >= int(owner->children.size()))
        return {};
    // The item's address travels in the index, and itemOf reads it back. Items are held by
    // unique_ptr, so the address survives moves within the vector.
    return createIndex(row, 0, owner->children[size_t(row)].get());
}

QModelIndex PageTreeModel::parent(const QModelIndex &child) const
{
    const Item *item = itemOf(child);
    // The root item is never shown, so a top-level row reports an invalid parent.
    if (item == &root_ || item->parent == &root_)
        return {};
    return indexOfItem(item->parent);
}

int PageTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(itemOf(parent)->children.size());
}

int PageTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool PageTreeModel::hasChildren(const QModelIndex &parent) const
{
    return !itemOf(parent)->children.empty();
}

QVariant PageTreeModel::data(const QModelIndex &index, int role) const
{
    const TreeNode *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->label;
    case KeyRole:
        return node->key;
    case SelectedRole:
        return !selectedKey_.isEmpty() && node->key == selectedKey_;
    default:
        return {};
    }
}

Qt::ItemFlags PageTreeModel::flags(const QModelIndex &index) const
{
    // Rows are not selectable for the view's own selection; the selected row is known only through
    // SelectedRole.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

PageTreeModel::Item *PageTreeModel::itemOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return const_cast<Item *>(&root_);
    return static_cast<Item *>(index.internalPointer());
}

QModelIndex PageTreeModel::indexOfItem(const Item *item) const
{
    if (item == &root_)
        return {};
    return createIndex(item->row, 0, const_cast<Item *>(item));
}

// Makes the item and its whole subtree and registers the keys. Expanded items are appended parent
// first. The row of the returned item stays 0 until the caller sets it: the recursion does so for
// children, renumber for the top of an inserted run.
std::unique_ptr<PageTreeModel::Item> PageTreeModel::build(const TreeNode &node, Item *parent, QList<Item *> &expanded)
{
    auto item = std::make_unique<Item>();
    item->node = node;
    item->parent = parent;
    byKey_.insert(node.key, item.get());
    if (node.expanded)
        expanded.append(item.get());
    item->children.reserve(size_t(node.children.size()));
    for (const TreeNode &child : node.children) {
        auto built = build(child, item.get(), expanded);
        built->row = int(item->children.size());
        item->children.push_back(std::move(built));
    }
    return item;
}

void PageTreeModel::forget(const Item *item)
{
    // A key may already belong to another item, for example when a page moved to a different group
    // and was built there before its old row is removed. Only an entry that still points to this
    // item is erased.
    if (auto it = byKey_.find(item->node.key); it != byKey_.end() && it.value() == item)
        byKey_.erase(it);
    for (const auto &child : item->children)
        forget(child.get());
}

void PageTreeModel::renumber(Item *parent, int from)
{
    for (size_t i = size_t(from); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
}

void PageTreeModel::applyChildren(Item *parent, const QList<TreeNode> &nodes, QList<Item *> &expanded)
{
    auto &kids = parent->children;
    const QModelIndex parentIndex = indexOfItem(parent);

    // With the same keys in the same order, as after a mere relabelling, the row changes are
    // skipped and only the fields are compared.
    bool sameKeys = qsizetype(kids.size()) == nodes.size();
    for (size_t i = 0; sameKeys && i < kids.size(); ++i)
        sameKeys = kids[i]->node.key == nodes.at(qsizetype(i)).key;

    if (!sameKeys) {
        QSet<QString> wanted;
        wanted.reserve(nodes.size());
        for (const TreeNode &node : nodes)
            wanted.insert(node.key);

        // Rows that are gone, one contiguous run at a time from the end.
        for (int i = int(kids.size()) - 1; i >= 0; --i) {
            if (wanted.contains(kids[size_t(i)]->node.key))
                continue;
            // Going backwards keeps the lower row numbers valid. With rows A, B, C, D and only A
            // and D wanted, the run starts at C, grows down to B and removes rows 1 to 2; D then
            // becomes row 1.
            const int last = i;
            while (i > 0 && !wanted.contains(kids[size_t(i - 1)]->node.key))
                --i;
            beginRemoveRows(parentIndex, i, last);
            // The keys must be dropped before the erase, which destroys the items.
            for (int k = i; k <= last; ++k)
                forget(kids[size_t(k)].get());
            kids.erase(kids.begin() + i, kids.begin() + last + 1);
            renumber(parent, i);
            endRemoveRows();
        }

        // Every row left is wanted: move each into place, insert the new ones in runs.
        const auto isHere = [&](const QString &key) {
            // An item with this key under another parent does not count: it is built afresh here,
            // and the old row goes when its own parent is applied.
            const Item *item = byKey_.value(key);
            return item && item->parent == parent;
        };
        for (int i = 0; i < int(nodes.size());) {
            const TreeNode &node = nodes.at(i);
            if (i < int(kids.size()) && kids[size_t(i)]->node.key == node.key) {
                ++i;
                continue;
            }
            if (isHere(node.key)) {
                // Rows before i are already in place, so with unique keys the row lies further
                // down. Turning A, B, C into C, A, B moves row 2 to 0 at i = 0, after which A and
                // B match.
                const int from = byKey_.value(node.key)->row;
                beginMoveRows(parentIndex, from, from, parentIndex, i);
                auto moved = std::move(kids[size_t(from)]);
                kids.erase(kids.begin() + from);
                kids.insert(kids.begin() + i, std::move(moved));
                renumber(parent, i);
                endMoveRows();
                ++i;
                continue;
            }
            // The run ends at the first node that already has a row here. For rows A, D and nodes
            // A, B, C, D it starts at 1 and ends at 3, so B and C arrive as one insertion of rows
            // 1 to 2.
            int end = i + 1;
            while (end < int(nodes.size()) && !isHere(nodes.at(end).key))
                ++end;
            std::vector<std::unique_ptr<Item>> fresh;
            fresh.reserve(size_t(end - i));
            for (int k = i; k < end; ++k)
                fresh.push_back(build(nodes.at(k), parent, expanded));
            beginInsertRows(parentIndex, i, end - 1);
            kids.insert(kids.begin() + i, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
            renumber(parent, i);
            endInsertRows();
            i = end;
        }
    }

    for (size_t i = 0; i < kids.size(); ++i) {
        Item *item = kids[i].get();
        const TreeNode &node = nodes.at(qsizetype(i));
        if (item->node.key == node.key)
            update(item, node, expanded);
    }
}

void PageTreeModel::update(Item *item, const TreeNode &node, QList<Item *> &expanded)
{
    // Rows just built from this very list already show it.
    if (sharesData(item->node.children, node.children) && item->node.sameOwnFields(node))
        return;
    const bool ownChanged = !item->node.sameOwnFields(node);
    if (item->node.expanded != node.expanded)
        expanded.append(item);
    // Sharing has to be tested before the assignment below, after which both lists are always the
    // same data. The expanded flag above is compared early for the same reason.
    const bool childrenShared = sharesData(item->node.children, node.children);
    item->node = node;
    if (ownChanged) {
        const QModelIndex index = indexOfItem(item);
        Q_EMIT dataChanged(index, index);
    }
    if (!childrenShared)
        applyChildren(item, item->node.children, expanded);
}
