#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/page_tree_model.h"

#include <QStyledItemDelegate>
#include <QTreeView>

class HoverIconButton;

// The tree itself: painted story, page and group rows over PageTreeModel. It reports
// what the user does (a tap on a row, an expander click, a context menu, the row
// buttons) and changes nothing by itself but the expansion the user clicked; the page
// tree view turns each into an event of its holder.
class PageTree : public QTreeView {
    Q_OBJECT

public:
    explicit PageTree(QWidget *parent = nullptr);

    PageTreeModel *pageModel() const { return model_; }

    // Shows the nodes as a difference against what is shown, takes over their expanded
    // flags (without reporting them as the user's) and marks the selected row.
    void showNodes(const QList<TreeNode> &nodes, const QString &selectedKey);

    // The row under the pointer ("" when none) and the buttons laid over it.
    const QString &hoveredKey() const { return hoveredKey_; }
    HoverIconButton *storyAddButton() const { return storyAddButton_; }
    HoverIconButton *downloadButton() const { return downloadButton_; }
    void setButtonTexts(const QString &addPage, const QString &download);

    // The rectangle of a row in viewport coordinates (empty when it is not shown).
    QRect rowRect(const QString &key) const;
    // Whether a part of the tree is folding or unfolding now.
    bool isFolding() const { return state() == QAbstractItemView::AnimatingState; }

Q_SIGNALS:
    void rowTapped(const QString &key);
    void expanderToggled(const QString &key, bool expanded);
    void rowMenuRequested(const QString &key, const QPoint &globalPos);
    void storyAddTapped(const QString &key);
    void downloadTapped(const QString &key);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHovered(const QModelIndex &index);
    void placeButtons();
    void onExpansion(const QModelIndex &index, bool expanded);

    PageTreeModel *model_;
    QString hoveredKey_;
    HoverIconButton *storyAddButton_;
    HoverIconButton *downloadButton_;
    bool applyingState_ = false;
};

// Draws one row: a story's emoji and title with the word "story"; a page's title (in
// the accent when selected) with its download glyph when it is kept on the server; a
// group's title with the word "group".
class PageTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit PageTreeDelegate(PageTree *tree);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    PageTree *tree_;
};
