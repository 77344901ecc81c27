#include "app/features/writing/widgets/page_tree_view/page_tree_rows.h"

#include "app/core/theme/text_style.h"
#include "app/l10n/velu_localizations.h"

#include <QFontMetrics>

namespace page_tree_rows {

Kind kindOf(const TreeNode &node)
{
    if (node.data.type == WritingItemType::story)
        return Kind::story;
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

QFont labelFont()
{
    return defaultFont(13);
}

QFont trailingFont()
{
    return defaultFont(10);
}

Geometry layout(const QRect &rect, const TreeNode &node, bool hovered)
{
    Geometry g;
    const Kind kind = kindOf(node);
    const int inset = kind == Kind::story ? 8 : 12;
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics trailingMetrics(trailingFont());
    const int centreY = rect.center().y();
    const auto centred = [&](int x, int width, int height) {
        return QRect(x, centreY - height / 2 + (height % 2 == 0 ? 1 : 0), width, height);
    };

    int left = rect.left() + inset;
    int right = rect.right() - inset + 1;

    const QString trailing = trailingText(node);
    if (!trailing.isEmpty()) {
        const int width = trailingMetrics.horizontalAdvance(trailing);
        g.trailing = centred(right - width, width, trailingMetrics.height());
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
    const int labelRoom = std::max(0, right - left - (download ? buttonSize : 0));
    g.elidedLabel = labelMetrics.elidedText(shownLabel(node), Qt::ElideRight, labelRoom);
    const int labelWidth = std::min(labelRoom, labelMetrics.horizontalAdvance(g.elidedLabel));
    g.label = centred(left, labelRoom, labelMetrics.height());
    if (download)
        g.button = centred(left + labelWidth, buttonSize, buttonSize);
    return g;
}

} // namespace page_tree_rows
