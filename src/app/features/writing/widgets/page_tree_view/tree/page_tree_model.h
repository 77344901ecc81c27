#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/tree_node.h"

#include <QAbstractItemModel>
#include <QHash>
#include <memory>
#include <vector>

// The item model behind the page tree. A new node list is applied as a difference
// against the one shown: rows are inserted, removed, moved or changed in place, never
// reset, so the view keeps its scroll position, its expansion and its hover while the
// author types (every keystroke relabels the open page's row).
class PageTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SelectedRole,
    };

    // An expanded flag that the view has to take over after an apply.
    struct Expansion {
        QModelIndex index;
        bool expanded;
    };

    explicit PageTreeModel(QObject *parent = nullptr);
    ~PageTreeModel() override;

    // Shows the list. Rows are matched by key; a subtree whose child list shares its
    // data with the one shown is skipped without a walk. Gives the rows whose expanded
    // flag is new (inserted rows that are expanded, rows whose flag changed).
    QList<Expansion> apply(const QList<TreeNode> &nodes);

    // The row drawn as selected; an unknown key selects no row.
    void setSelectedKey(const QString &key);
    const QString &selectedKey() const { return selectedKey_; }

    // Notes an expansion the view made itself (the user's expander click), so that the
    // next apply compares against what is on screen.
    void noteExpanded(const QModelIndex &index, bool expanded);

    const TreeNode *nodeAt(const QModelIndex &index) const;
    QModelIndex indexOf(const QString &key) const;
    // Number of rows at every depth.
    int totalRows() const { return int(byKey_.size()); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Item {
        TreeNode node; // the node as shown; its children list is kept for the shared-data test
        Item *parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Item>> children;
    };

    Item *itemOf(const QModelIndex &index) const;
    QModelIndex indexOfItem(const Item *item) const;
    std::unique_ptr<Item> build(const TreeNode &node, Item *parent, QList<Item *> &expanded);
    void forget(const Item *item);
    void renumber(Item *parent, int from);
    void applyChildren(Item *parent, const QList<TreeNode> &nodes, QList<Item *> &expanded);
    void update(Item *item, const TreeNode &node, QList<Item *> &expanded);

    Item root_;
    QHash<QString, Item *> byKey_;
    QString selectedKey_;
};
