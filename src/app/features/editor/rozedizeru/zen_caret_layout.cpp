/*
 * Finds the caret's line top by adding the kept heights of the paragraphs before the caret's own
 * to that line's top inside its paragraph. update() swaps the heights of the changed paragraphs
 * and corrects the running total, while layAll() rebuilds both when the kept list cannot be
 * matched to the edit. Both public calls end in caretIn(), which lays the caret's paragraph out
 * once more, since line tops are not kept.
 */
#include "app/features/editor/rozedizeru/zen_caret_layout.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <numeric>

namespace {
QStringView paragraphOf(const QTextBlock &block, QStringView text)
{
    // A block's length counts its paragraph separator, hence the minus one. Both values are
    // clamped to the text, so the slice stays in range if the document is longer.
    const qsizetype start = std::min<qsizetype>(block.position(), text.size());
    const qsizetype length = std::clamp<qsizetype>(block.length() - 1, 0, text.size() - start);
    return text.sliced(start, length);
}
} // namespace

ZenCaretLayout::ZenCaretLayout(qreal width, QFont font) : width_(width), font_(std::move(font)) {}

qreal ZenCaretLayout::layParagraph(QStringView paragraph, int offset, qreal *lineTop) const
{
    QTextLayout layout(paragraph.toString(), font_);
    layout.beginLayout();
    qreal height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (lineTop && offset >= 0) {
        const QTextLine line = layout.lineForTextPosition(std::min(offset, int(paragraph.size())));
        *lineTop = line.isValid() ? line.y() : 0;
    }
    return height;
}

void ZenCaretLayout::layAll(const QTextDocument &document, QStringView text)
{
    heights_.clear();
    heights_.reserve(document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        heights_.append(layParagraph(paragraphOf(block, text)));
    total_ = std::accumulate(heights_.cbegin(), heights_.cend(), qreal(0));
}

ZenCaretLayout::Caret ZenCaretLayout::caretIn(const QTextDocument &document, QStringView text, int caret) const
{
    Caret out;
    out.height = total_;
    out.lineHeight = QFontMetricsF(font_).height();
    const QTextBlock block = document.findBlock(std::clamp(caret, 0, int(text.size())));
    if (!block.isValid())
        return out;
    const int index = std::min(block.blockNumber(), int(heights_.size()));
    qreal top = 0;
    layParagraph(paragraphOf(block, text), caret - block.position(), &top);
    out.y = std::accumulate(heights_.cbegin(), heights_.cbegin() + index, qreal(0)) + top;
    return out;
}

ZenCaretLayout::Caret ZenCaretLayout::update(const QTextDocument &document, QStringView text, TextChange change,
                                             int caret)
{
    const QTextBlock first = document.findBlock(change.position);
    const QTextBlock last = document.findBlock(change.position + change.added);
    const int blocks = document.blockCount();
    const int firstIndex = first.isValid() ? first.blockNumber() : -1;
    const int added = last.isValid() && firstIndex >= 0 ? last.blockNumber() - firstIndex + 1 : 0;
    // The list still has the old paragraph count, so the growth in blocks gives how many entries
    // the edit replaced. Enter inside one of 5 paragraphs: 6 blocks, added 2, replaced 2 - (6 - 5)
    // = 1. Joining two of 5: 4 blocks, added 1, replaced 1 - (4 - 5) = 2.
    const int replaced = added - (blocks - int(heights_.size()));
    if (heights_.isEmpty() || added <= 0 || replaced <= 0 || firstIndex + replaced > heights_.size()) {
        layAll(document, text);
        return caretIn(document, text, caret);
    }
    // The old heights leave the total before the list is resized, while their indexes still hold.
    for (int i = firstIndex; i < firstIndex + replaced; ++i)
        total_ -= heights_[i];
    if (added > replaced)
        heights_.insert(firstIndex, added - replaced, 0);
    else if (replaced > added)
        heights_.remove(firstIndex, replaced - added);
    int i = firstIndex;
    for (QTextBlock block = first; block.isValid(); block = block.next(), ++i) {
        heights_[i] = layParagraph(paragraphOf(block, text));
        total_ += heights_[i];
        if (block == last)
            break;
    }
    return caretIn(document, text, caret);
}

ZenCaretLayout::Caret ZenCaretLayout::caretAt(const QTextDocument &document, QStringView text, int caret)
{
    // Only the number of paragraphs is compared, so an edit that keeps it has to come through
    // update().
    if (heights_.size() != document.blockCount())
        layAll(document, text);
    return caretIn(document, text, caret);
}
