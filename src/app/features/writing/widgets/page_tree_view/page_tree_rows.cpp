/*
 * Works out from a node what its row shows and where: the kind decides the texts, the insets and
 * which button there is, and layout turns these into rectangles. The fonts and metrics are made at
 * first use and shared by the rows, so measuring and elision agree with the font the label is
 * drawn in. The glyph and emoji caches are shared too and have no lock; like QPixmap itself they
 * belong to the GUI thread.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree_rows.h"

#include "app/core/theme/text_style.h"
#include "app/l10n/velu_localizations.h"

#include "app/widgets/button/glyph.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace page_tree_rows {

Kind kindOf(const TreeNode &node)
{
    if (node.data.type == WritingItemType::story)
        return Kind::story;
    // Whatever is neither a story nor of the plain page type counts as a group, so a new PageType
    // value would also land there.
    return node.data.pageType == PageType::page ? Kind::page : Kind::group;
}

QString shownLabel(const TreeNode &node)
{
    if (!node.label.isEmpty())
        return node.label;
    const VeluLocalizations texts;
    return kindOf(node) == Kind::story ? texts.untitledStory() : texts.untitledPage();
}

QString trailingText(const TreeNode &node)
{
    const VeluLocalizations texts;
    switch (kindOf(node)) {
    case Kind::story:
        return texts.story();
    case Kind::group:
        return texts.group();
    case Kind::page:
        break;
    }
    return {};
}

// Made once, as every row paints with them, and never destroyed: they must not outlive
// the application object in a static destructor.
const QFont &labelFont()
{
    static const QFont *font = new QFont(defaultFont(13));
    return *font;
}

const QFont &trailingFont()
{
    static const QFont *font = new QFont(defaultFont(10));
    return *font;
}

namespace {
const QFontMetrics &labelMetrics()
{
    static const QFontMetrics *metrics = new QFontMetrics(labelFont());
    return *metrics;
}

const QFontMetrics &trailingMetrics()
{
    static const QFontMetrics *metrics = new QFontMetrics(trailingFont());
    return *metrics;
}
} // namespace

QPixmap cachedGlyph(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> &cache = *new QHash<QString, QPixmap>;
    // Each input that changes the pixels is part of the key; without the pixel ratio, a window
    // moved to a denser screen would get the coarse pixmap back.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(color.rgba()).arg(size).arg(devicePixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QPixmap pixmap = glyphPixmap(name, color, size, devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QPixmap cachedEmoji(const QString &emoji, const QSize &size, const QColor &color, qreal devicePixelRatio)
{
    // Colour emoji are bitmaps that the font engine decodes again at every draw.
    static QHash<QString, QPixmap> &cache = *new QHash<QString, QPixmap>;
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(emoji)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // Keeps the cache bounded: it grows to 513 entries, and the next new emoji empties it. Pixmaps
    // handed out earlier stay valid, as QPixmap is implicitly shared.
    if (cache.size() > 512)
        cache.clear();
    // The bitmap is sized in device pixels but painted in logical ones: 18x18 at ratio 2 gives
    // 36x36 pixels, and the text is still centred in an 18x18 rectangle.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, emoji);
    painter.end();
    cache.insert(key, pixmap);
    return pixmap;
}

// Gives out the width from the outside in: trailing word, then a story's icon and hover button,
// and the label gets what is left. The order matters, as each step moves left or right for the
// next one.
Geometry layout(const QRect &rect, const TreeNode &node, bool hovered)
{
    Geometry g;
    const Kind kind = kindOf(node);
    const int inset = kind == Kind::story ? 8 : 12;
    const QFontMetrics &labels = labelMetrics();
    const QFontMetrics &trailings = trailingMetrics();
    const int centreY = rect.center().y();
    const auto centred = [&](int x, int width, int height) {
        // QRect::center rounds down, so an even height needs the extra 1: in a row from 0 to 31
        // the centre is 15, and an 18 high box starts at 15 - 9 + 1 = 7, with 7 pixels free above
        // and below.
        return QRect(x, centreY - height / 2 + (height % 2 == 0 ? 1 : 0), width, height);
    };

    int left = rect.left() + inset;
    // From here right is the first x past the usable area, hence the 1 added to QRect's inclusive
    // right edge.
    int right = rect.right() - inset + 1;

    const QString trailing = trailingText(node);
    if (!trailing.isEmpty()) {
        const int width = trailings.horizontalAdvance(trailing);
        g.trailing = centred(right - width, width, trailings.height());
        right = g.trailing.left() - 4;
    }
    if (kind == Kind::story) {
        g.icon = centred(left, 18, 18);
        left = g.icon.right() + 1 + 8;
        if (hovered) {
            g.button = centred(right - buttonSize, buttonSize, buttonSize);
            right = g.button.left() - 2;
        }
    }
    const bool download = kind == Kind::page && node.data.syncStatsus == SyncItemStatus::onDemand;
    // Room for the download button is set aside before eliding, so a long title cannot push it
    // out. In a very narrow row the difference turns negative and is held at 0.
    const int labelRoom = std::max(0, right - left - (download ? buttonSize : 0));
    g.elidedLabel = labels.elidedText(shownLabel(node), Qt::ElideRight, labelRoom);
    // The button follows the text, not the label's rectangle: with 200 free and a title 80 wide,
    // the room is 170 but the button starts at left + 80.
    const int labelWidth = std::min(labelRoom, labels.horizontalAdvance(g.elidedLabel));
    g.label = centred(left, labelRoom, labels.height());
    if (download)
        g.button = centred(left + labelWidth, buttonSize, buttonSize);
    return g;
}

} // namespace page_tree_rows
