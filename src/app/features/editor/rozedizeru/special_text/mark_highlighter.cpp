#include "app/features/editor/rozedizeru/special_text/mark_highlighter.h"

#include "app/features/editor/rozedizeru/editor_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

using FormatRanges = QList<QTextLayout::FormatRange>;

// The format `list` gives `offset`: that of its first range holding it.
QTextCharFormat formatAt(const FormatRanges &list, int offset)
{
    for (const auto &r : list)
        if (offset >= r.start && offset < r.start + r.length)
            return r.format;
    return QTextCharFormat();
}

// Whether the ranges follow each other without overlapping, as the marks give them.
bool inOrder(const FormatRanges &list)
{
    int end = 0;
    for (const auto &r : list) {
        if (r.start < end || r.length < 0)
            return false;
        end = r.start + r.length;
    }
    return true;
}

} // namespace

// Ranges in order are walked side by side (a block holds hundreds of marks: this runs on
// every key); others (an input method's own formats among them) are compared at every
// range boundary.
int MarkHighlighter::firstDifference(const FormatRanges &before, const FormatRanges &after, int limit)
{
    if (inOrder(before) && inOrder(after)) {
        qsizetype i = 0;
        qsizetype j = 0;
        for (int at = 0; at < limit;) {
            while (i < before.size() && before[i].start + before[i].length <= at)
                ++i;
            while (j < after.size() && after[j].start + after[j].length <= at)
                ++j;
            const bool inBefore = i < before.size() && before[i].start <= at;
            const bool inAfter = j < after.size() && after[j].start <= at;
            const QTextCharFormat none;
            if ((inBefore ? before[i].format : none) != (inAfter ? after[j].format : none))
                return at;
            // The next boundary of either list.
            int next = INT_MAX;
            if (i < before.size())
                next = std::min(next, inBefore ? before[i].start + before[i].length : before[i].start);
            if (j < after.size())
                next = std::min(next, inAfter ? after[j].start + after[j].length : after[j].start);
            at = next;
        }
        return -1;
    }
    QList<int> bounds;
    for (const auto &r : before)
        bounds << r.start << r.start + r.length;
    for (const auto &r : after)
        bounds << r.start << r.start + r.length;
    bounds << 0;
    std::sort(bounds.begin(), bounds.end());
    for (int b : std::as_const(bounds)) {
        if (b >= limit)
            break;
        if (b >= 0 && formatAt(before, b) != formatAt(after, b))
            return b;
    }
    return -1;
}

MarkHighlighter::MarkHighlighter(EditorText *text, VuvuSpecialTextSpanBuilder builder, QTextDocument *document)
    : QSyntaxHighlighter(static_cast<QObject *>(nullptr)), text_(text), builder_(std::move(builder))
{
    connect(text, &EditorText::marksChanged, this, &MarkHighlighter::onMarksChanged);
    setDocument(document);
    // Edits are formatted by onMarksChanged (see the header).
    ownEditPass_ = QObject::disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
                                       SLOT(_q_reformatBlocks(int, int, int)));
    // setDocument queues QSyntaxHighlighter's full pass; the real formatting is done
    // here in one go, so that pass is dropped: it is the only call queued to this new
    // object. Its pending mark then only holds back QSyntaxHighlighter's own edit pass,
    // which is off. With that pass still on, a muted full pass (changing nothing on
    // blocks without formats) cancels it instead, at the cost of reading every block.
    if (ownEditPass_) {
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    } else {
        muted_ = true;
        rehighlight();
        muted_ = false;
    }
    // The opening of the page is drawn before it is first shown, the rest in idle
    // slices: on a long page one pass would delay the first paint by the whole text.
    const int length = document->characterCount();
    const int opening = std::min(length, openingSpan);
    formatBlocks(0, opening);
    if (opening < length)
        addBacklog(opening, length);
    endFormatChange();
}

void MarkHighlighter::endFormatChange()
{
    // Formats set outside an edit (the opening, an idle slice, a new look) leave the
    // document's change pending, and the next edit adds it to its own: the author's next
    // key would then be reported as a change of the whole range, read, counted, marked and
    // laid out again in full (a quarter of a second on a long page). An empty edit block
    // ends that change here, where it is seen as a change of formats only.
    QTextDocument *doc = document();
    if (!doc)
        return;
    const bool modified = doc->isModified();
    QTextCursor flush(doc);
    flush.beginEditBlock();
    flush.endEditBlock();
    if (!modified)
        doc->setModified(false);
}

void MarkHighlighter::setAccent(const QColor &accent)
{
    if (accent == builder_.accent())
        return;
    builder_.setAccent(accent);
    formatAll();
}

void MarkHighlighter::formatAll()
{
    if (QTextDocument *doc = document()) {
        formatBlocks(0, doc->characterCount());
        endFormatChange();
    }
}

void MarkHighlighter::onMarksChanged(int from, int to, TextChange change)
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    // Waiting blocks after an edit may have moved: keep everything from the edit on.
    if (hasBacklog())
        addBacklog(std::min(backlogFrom_, change.position), INT_MAX);
    const int limit = change.position + immediateSpan;
    if (to > limit)
        addBacklog(limit, to);
    const int editedFrom = doc->findBlock(change.position).position();
    const QTextBlock editedLast = doc->findBlock(change.position + change.added + (change.removed > 0 ? 1 : 0));
    const int editedTo = editedLast.isValid() ? editedLast.position() + editedLast.length() : doc->characterCount();
    if (ownEditPass_)
        formatEditedBlocks(editedFrom, editedTo, change.position);
    // Without its own pass, QSyntaxHighlighter formats the edited blocks right after this.
    formatBlocks(from, std::min(to, limit), editedFrom, editedTo);
}

void MarkHighlighter::addBacklog(int from, int to)
{
    if (hasBacklog()) {
        backlogFrom_ = std::min(backlogFrom_, from);
        backlogTo_ = std::max(backlogTo_, to);
    } else {
        backlogFrom_ = from;
        backlogTo_ = to;
    }
    if (!sliceScheduled_) {
        sliceScheduled_ = true;
        QTimer::singleShot(0, this, &MarkHighlighter::formatSlice);
    }
}

void MarkHighlighter::formatSlice()
{
    sliceScheduled_ = false;
    QTextDocument *doc = document();
    if (!doc || !hasBacklog())
        return;
    const int end = std::min(backlogTo_, doc->characterCount());
    const int sliceEnd = std::min(end, backlogFrom_ + sliceSpan);
    const int from = backlogFrom_;
    if (sliceEnd >= end) {
        backlogFrom_ = backlogTo_ = -1;
    } else {
        backlogFrom_ = sliceEnd;
        sliceScheduled_ = true;
        QTimer::singleShot(0, this, &MarkHighlighter::formatSlice);
    }
    formatBlocks(from, sliceEnd);
    endFormatChange();
}

void MarkHighlighter::formatBacklogNow()
{
    QTextDocument *doc = document();
    if (!doc || !hasBacklog())
        return;
    const int from = backlogFrom_;
    const int to = std::min(backlogTo_, doc->characterCount());
    backlogFrom_ = backlogTo_ = -1;
    formatBlocks(from, to);
    endFormatChange();
}

QList<QTextLayout::FormatRange> MarkHighlighter::rangesOf(int blockStart, int blockEnd)
{
    QList<QTextLayout::FormatRange> ranges;
    if (!text_)
        return ranges;
    const auto [first, last] = text_->spansIn(blockStart, blockEnd);
    scratch_.clear();
    for (qsizetype i = first; i < last; ++i)
        builder_.appendPieces(text_->spans()[i], blockStart, blockEnd, scratch_);
    ranges.reserve(scratch_.size());
    for (const auto &piece : std::as_const(scratch_))
        ranges.append(QTextLayout::FormatRange{piece.start - blockStart, piece.end - piece.start, piece.format});
    return ranges;
}

QList<QTextLayout::FormatRange> MarkHighlighter::withPreedit(QTextLayout *layout,
                                                             QList<QTextLayout::FormatRange> ranges)
{
    const int preeditStart = layout->preeditAreaPosition();
    const int preeditLength = int(layout->preeditAreaText().size());
    if (preeditLength == 0)
        return ranges;
    // As QSyntaxHighlighter does: the composition's own formats stay, ours move past it.
    QList<QTextLayout::FormatRange> out;
    for (const auto &r : layout->formats())
        if (r.start >= preeditStart && r.start + r.length <= preeditStart + preeditLength)
            out.append(r);
    for (auto r : ranges) {
        if (r.start >= preeditStart)
            r.start += preeditLength;
        else if (r.start + r.length >= preeditStart)
            r.length += preeditLength;
        out.append(r);
    }
    return out;
}

void MarkHighlighter::formatBlocks(int from, int to, int skipFrom, int skipTo)
{
    QTextDocument *doc = document();
    if (!doc || from >= to)
        return;
    int dirtyFrom = -1;
    int dirtyTo = -1;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const int start = block.position();
        if (start >= skipFrom && start < skipTo)
            continue;
        QTextLayout *layout = block.layout();
        const QList<QTextLayout::FormatRange> ranges =
            withPreedit(layout, rangesOf(start, start + block.length() - 1));
        if (ranges == layout->formats())
            continue;
        // New formats drop the block's lines (asked before they are set).
        const bool laidOut = layout->lineCount() > 0;
        layout->setFormats(ranges);
        // A block the view has not laid out yet (a long page is laid out in steps) takes
        // its formats when it is: telling the layout would lay out everything before it now.
        if (!laidOut)
            continue;
        if (dirtyFrom < 0)
            dirtyFrom = start;
        dirtyTo = start + block.length();
    }
    if (dirtyFrom >= 0)
        doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

void MarkHighlighter::formatEditedBlocks(int from, int to, int editPosition)
{
    QTextDocument *doc = document();
    int changedBefore = -1; // the first position before the edit whose look changed
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const int start = block.position();
        QTextLayout *layout = block.layout();
        const QList<QTextLayout::FormatRange> old = layout->formats();
        const QList<QTextLayout::FormatRange> ranges =
            withPreedit(layout, rangesOf(start, start + block.length() - 1));
        if (ranges == old)
            continue;
        layout->setFormats(ranges);
        if (start >= editPosition || changedBefore >= 0)
            continue;
        // Before the edit, positions did not move: compare old and new formats there.
        const int offset = firstDifference(old, ranges, editPosition - start);
        if (offset >= 0)
            changedBefore = start + offset;
    }
    if (changedBefore >= 0)
        doc->markContentsDirty(changedBefore, editPosition - changedBefore);
}

void MarkHighlighter::highlightBlock(const QString &blockText)
{
    if (muted_)
        return;
    const int start = currentBlock().position();
    for (const auto &range : rangesOf(start, start + int(blockText.size())))
        setFormat(range.start, range.length, range.format);
}
