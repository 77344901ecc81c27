#pragma once

#include "app/features/writing/widgets/page_tree_view/tree/tree_node.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;

// How one row of the page tree is laid out and drawn. Rows are painted, not made of
// widgets (a notebook may hold thousands of pages); the few buttons a row offers are
// real buttons laid over the row the pointer is on, at the places given here.
namespace page_tree_rows {

enum class Kind { story, page, group };
Kind kindOf(const TreeNode &node);

constexpr int rowHeight = 32;
constexpr int indentation = 20;
constexpr int expanderSize = 18;
constexpr int buttonSize = 30;
constexpr int buttonGlyphSize = 14;

// The label as shown: the title, or the untitled text of its kind.
QString shownLabel(const TreeNode &node);
// The word at the right end ("story", "group"); empty for a page.
QString trailingText(const TreeNode &node);

const QFont &labelFont();
const QFont &trailingFont();

// A glyph drawn once per name, colour, size and pixel ratio.
QPixmap cachedGlyph(const QString &name, const QColor &color, int size, qreal devicePixelRatio);
// A story's emoji drawn once in the label font.
QPixmap cachedEmoji(const QString &emoji, const QSize &size, const QColor &color, qreal devicePixelRatio);

struct Geometry {
    QRect icon; // a story's emoji
    QRect label;
    QString elidedLabel;
    QRect trailing;
    QRect button; // a story's add button (while hovered), an on-demand page's download button
};

// rect: the item's rectangle (right of its indentation and expander).
Geometry layout(const QRect &rect, const TreeNode &node, bool hovered);

} // namespace page_tree_rows
