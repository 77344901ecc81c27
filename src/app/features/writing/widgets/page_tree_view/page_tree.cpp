/*
 * Paints the page tree and turns pointer input into signals that carry a row's key. New state
 * enters through showNodes(), which updates the model, then the expansion, the selection mark and
 * the hover. Hover is kept as a key, not as an index, so it survives changes to the model. Two
 * real buttons are shared by all rows and laid over the hovered one, while the delegate paints the
 * rest. The tree and the delegate both take positions from page_tree_rows::layout, and that is
 * what keeps painted and real buttons aligned.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_glyphs.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_rows.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/motion.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace page_tree_rows;

PageTree::PageTree(QWidget *parent)
    : QTreeView(parent), model_(new PageTreeModel(this)),
      storyAddButton_(new HoverIconButton(Glyphs::add, {}, buttonGlyphSize)),
      downloadButton_(new HoverIconButton(pageTreeGlyphs::download(), {}, buttonGlyphSize))
{
    // Words such as the trailing text are painted, not held in labels, so a repaint is enough to
    // change their language.
    onLanguageChange(this, [this] { viewport()->update(); });
    setObjectName(QStringLiteral("pageTree"));
    setModel(model_);
    setItemDelegate(new PageTreeDelegate(this));
    setHeaderHidden(true);
    setIndentation(page_tree_rows::indentation);
    setRootIsDecorated(true);
    // Holds because sizeHint() returns the same height for each row. Qt then measures one row and
    // applies it to all; rows of differing height would be laid out wrongly.
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    // Qt's own selection is off. The marked row comes from the model's SelectedRole, which
    // showNodes() sets, so a click alone does not move the mark.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events arrive only while a mouse button is held, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    // A duration of 0 switches the folding animation off.
    setAnimated(Motion::duration(130) > 0);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Rows lie on the panel's own surface. While a part of the tree folds or unfolds, Qt
    // draws the rows that move through pictures it first fills with the view's base
    // colour, a flat box in the dark look: a see-through base leaves them on the panel.
    QPalette surface = palette();
    surface.setColor(QPalette::Base, Qt::transparent);
    setPalette(surface);

    // As children of the viewport the buttons use the same coordinates as visualRect(), so row
    // geometry can be applied to them directly.
    storyAddButton_->setParent(viewport());
    storyAddButton_->setObjectName(QStringLiteral("storyAddPageButton"));
    storyAddButton_->hide();
    storyAddButton_->setOnTap([this] {
        // The key is read at the tap, since one button serves whichever story is hovered at that
        // moment.
        if (!hoveredKey_.isEmpty())
            Q_EMIT storyAddTapped(hoveredKey_);
    });
    downloadButton_->setParent(viewport());
    downloadButton_->setObjectName(QStringLiteral("downloadContentButton"));
    downloadButton_->hide();
    downloadButton_->setOnTap([this] {
        if (!hoveredKey_.isEmpty())
            Q_EMIT downloadTapped(hoveredKey_);
    });

    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { onExpansion(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { onExpansion(index, false); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (const TreeNode *node = model_->nodeAt(index))
            Q_EMIT rowTapped(node->key);
    });
    // For a scroll area Qt gives this position in viewport coordinates, so it suits indexAt() as
    // it is and is mapped through the viewport to the screen.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (const TreeNode *node = model_->nodeAt(indexAt(pos)))
            Q_EMIT rowMenuRequested(node->key, viewport()->mapToGlobal(pos));
    });
    // Rows added or removed above the hovered one shift it without any mouse movement, so the
    // buttons must be placed again.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { placeButtons(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { placeButtons(); });
}

void PageTree::showNodes(const QList<TreeNode> &nodes, const QString &selectedKey)
{
    // setExpanded() emits expanded or collapsed before it returns. The flag must therefore span
    // the whole loop, so that onExpansion() can tell these from the user's clicks.
    applyingState_ = true;
    const auto expansions = model_->apply(nodes);
    for (const auto &expansion : expansions)
        setExpanded(expansion.index, expansion.expanded);
    applyingState_ = false;
    model_->setSelectedKey(selectedKey);
    // The hovered row may have gone with the update. Its key is dropped so that a button cannot
    // report a node that is no longer there.
    if (!hoveredKey_.isEmpty() && !model_->indexOf(hoveredKey_).isValid())
        hoveredKey_.clear();
    // Expanding or collapsing moves rows without inserting or removing any in the model, so the
    // connections from the constructor do not cover this case.
    placeButtons();
}

void PageTree::setButtonTexts(const QString &addPage, const QString &download)
{
    storyAddButton_->setTooltipText(addPage);
    downloadButton_->setTooltipText(download);
}

QRect PageTree::rowRect(const QString &key) const
{
    const QModelIndex index = model_->indexOf(key);
    return index.isValid() ? visualRect(index) : QRect();
}

void PageTree::onExpansion(const QModelIndex &index, bool expanded)
{
    // Expansion taken over from the state is not the user's: reporting it would send
    // the state back to its holder, which would apply it again.
    if (applyingState_)
        return;
    const TreeNode *node = model_->nodeAt(index);
    if (!node)
        return;
    // The model learns of the change before the signal goes out, so a slot that leads straight
    // back to showNodes() finds it up to date.
    model_->noteExpanded(index, expanded);
    Q_EMIT expanderToggled(node->key, expanded);
}

void PageTree::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TreeNode *node = model_->nodeAt(index);
    if (node) {
        // Spans the viewport from its left edge, so the background also lies under the indentation
        // and the expander. It has to be painted before the base call, which draws the row's
        // content on top.
        const QRect full(0, option.rect.top(), viewport()->width(), option.rect.height());
        // Stories are not marked even when the model names one as selected; they can still show
        // the hover colour. For other rows the selection colour wins over hover.
        const bool selected = kindOf(*node) != Kind::story && index.data(PageTreeModel::SelectedRole).toBool();
        if (selected)
            painter->fillRect(full, currentTokens().treeSelectedRow);
        else if (node->key == hoveredKey_)
            painter->fillRect(full, currentTokens().hover);
    }
    QTreeView::drawRow(painter, option, index);
}

// Replaces the style's branch drawing entirely: the base is not called, so there are no connecting
// lines, and rows without children get nothing.
void PageTree::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!model_->hasChildren(index))
        return;
    QColor color = currentTokens().iconColor;
    color.setAlphaF(color.alphaF() * 0.5);
    const QPixmap glyph = cachedGlyph(isExpanded(index) ? Glyphs::chevronDown : Glyphs::chevronRight, color,
                                      expanderSize, devicePixelRatioF());
    if (glyph.isNull())
        return;
    const int cellWidth = page_tree_rows::indentation;
    // The chevron belongs in the last indentation step. QRect::right() is the last pixel inside,
    // hence the + 1: with a step of 20 and a rect covering 0 to 39, the cell starts at 39 + 1 - 20
    // = 20.
    const QRect cell(rect.right() + 1 - cellWidth, rect.top(), cellWidth, rect.height());
    // Pixmap sizes are in device pixels: 32 at a ratio of 2 is 16 on screen.
    const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
    // center() rounds down, and the + 1 makes up for it. A cell from 20 to 39 has its centre at
    // 29, so a glyph 16 wide starts at 29 + 1 - 8 = 22, with 2 pixels free on either side.
    painter->drawPixmap(QPointF(cell.center().x() + 1 - size.width() / 2, cell.center().y() + 1 - size.height() / 2),
                        glyph);
}

void PageTree::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(indexAt(event->position().toPoint()));
    QTreeView::mouseMoveEvent(event);
}

void PageTree::leaveEvent(QEvent *event)
{
    setHovered({});
    QTreeView::leaveEvent(event);
}

bool PageTree::viewportEvent(QEvent *event)
{
    // The rows lie in the viewport, whose events arrive here and not in leaveEvent(), so its Leave
    // has to end the hover as well.
    if (event->type() == QEvent::Leave)
        setHovered({});
    return QTreeView::viewportEvent(event);
}

void PageTree::scrollContentsBy(int dx, int dy)
{
    // The base runs first so that indexAt() below already works with the new scroll position.
    QTreeView::scrollContentsBy(dx, dy);
    // Scrolling moves rows under a resting pointer without a move event, so the hovered row is
    // looked up from the cursor position.
    if (viewport()->underMouse())
        setHovered(indexAt(viewport()->mapFromGlobal(QCursor::pos())));
    // Needed even after setHovered(), which returns early if the key is unchanged although that
    // row has moved.
    placeButtons();
}

void PageTree::changeEvent(QEvent *event)
{
    // Colours are taken from the theme tokens while painting, so a theme change shows only after
    // the viewport is repainted.
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
    QTreeView::changeEvent(event);
}

// Accepts an invalid index, which means no row and gives an empty key. Moves within one row end at
// the comparison and cost no repaint.
void PageTree::setHovered(const QModelIndex &index)
{
    const TreeNode *node = model_->nodeAt(index);
    const QString key = node ? node->key : QString();
    if (key == hoveredKey_)
        return;
    // Looked up before the key is overwritten, as the old row needs a repaint to lose its hover
    // colour. Both repaints cover the full width, like the background in drawRow().
    const QModelIndex before = model_->indexOf(hoveredKey_);
    hoveredKey_ = key;
    if (before.isValid())
        viewport()->update(QRect(0, visualRect(before).top(), viewport()->width(), visualRect(before).height()));
    if (index.isValid())
        viewport()->update(QRect(0, visualRect(index).top(), viewport()->width(), visualRect(index).height()));
    placeButtons();
}

void PageTree::placeButtons()
{
    const QModelIndex index = model_->indexOf(hoveredKey_);
    const TreeNode *node = model_->nodeAt(index);
    QRect add;
    QRect download;
    if (node) {
        // Laid out as hovered, just as the delegate does for this row, so the real button lands
        // where the layout reserves its place.
        const Geometry g = page_tree_rows::layout(visualRect(index), *node, true);
        // A row has one button place; its kind decides which button fills it. At most one of the
        // two is thus visible, and with no hovered row both are hidden.
        if (kindOf(*node) == Kind::story)
            add = g.button;
        else if (!g.button.isEmpty())
            download = g.button;
    }
    storyAddButton_->setVisible(!add.isEmpty());
    if (!add.isEmpty())
        storyAddButton_->setGeometry(add);
    downloadButton_->setVisible(!download.isEmpty());
    if (!download.isEmpty())
        downloadButton_->setGeometry(download);
}

// --- rows ---

PageTreeDelegate::PageTreeDelegate(PageTree *tree) : QStyledItemDelegate(tree), tree_(tree) {}

void PageTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TreeNode *node = tree_->pageModel()->nodeAt(index);
    if (!node)
        return;
    const ThemeTokens &tokens = currentTokens();
    const Kind kind = kindOf(*node);
    const bool hovered = node->key == tree_->hoveredKey();
    // The hover state goes into the layout, so the elided label used below already allows for it.
    const Geometry g = layout(option.rect, *node, hovered);
    // The same rule as in drawRow(); the two must agree, or accent text and selected background
    // would part.
    const bool selected = kind != Kind::story && index.data(PageTreeModel::SelectedRole).toBool();

    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(labelFont());
    if (kind == Kind::story)
        painter->drawPixmap(g.icon.topLeft(), cachedEmoji(node->data.icon, g.icon.size(), tokens.textColor,
                                                          painter->device()->devicePixelRatioF()));
    painter->setPen(selected ? tokens.accentText : tokens.textColor);
    painter->drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter, g.elidedLabel);

    const QString trailing = trailingText(*node);
    if (!trailing.isEmpty()) {
        painter->setFont(trailingFont());
        painter->setPen(tokens.neutralGrey);
        painter->drawText(g.trailing, Qt::AlignRight | Qt::AlignVCenter, trailing);
    }
    // The hovered row's download glyph is the real button laid over it.
    if (kind == Kind::page && !g.button.isEmpty() && !hovered) {
        const QPixmap glyph =
            cachedGlyph(pageTreeGlyphs::download(), tokens.iconColor, buttonGlyphSize, painter->device()->devicePixelRatioF());
        if (!glyph.isNull()) {
            const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
            painter->drawPixmap(QPointF(g.button.center().x() + 1 - size.width() / 2,
                                        g.button.center().y() + 1 - size.height() / 2),
                                glyph);
        }
    }
    painter->restore();
}

QSize PageTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A fixed height, as the uniform row heights of the tree require.
    return {option.rect.width(), rowHeight};
}
