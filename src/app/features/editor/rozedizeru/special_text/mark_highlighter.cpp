#include "app/features/editor/rozedizeru/special_text/mark_highlighter.h"

#include "app/features/editor/rozedizeru/editor_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <climits>

MarkHighlighter::MarkHighlighter(EditorText *text, VuvuSpecialTextSpanBuilder builder, QTextDocument *document)
    : QSyntaxHighlighter(static_cast<QObject *>(nullptr)), text_(text), builder_(std::move(builder))
{
    connect(text, &EditorText::marksChanged, this, &MarkHighlighter::onMarksChanged);
    setDocument(document);
    // setDocument schedules QSyntaxHighlighter's full pass; a muted pass over blocks
    // without formats changes nothing and cancels it. The real formatting is done in
    // one go.
    muted_ = true;
    rehighlight();
    muted_ = false;
    formatAll();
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
    if (QTextDocument *doc = document())
        formatBlocks(0, doc->characterCount());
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
    // QSyntaxHighlighter formats the edited blocks itself, right after this.
    const int editedFrom = doc->findBlock(change.position).position();
    const QTextBlock editedLast = doc->findBlock(change.position + change.added + (change.removed > 0 ? 1 : 0));
    const int editedTo = editedLast.isValid() ? editedLast.position() + editedLast.length() : doc->characterCount();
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
        // A block being composed in an input method is formatted by its next edit.
        if (!layout->preeditAreaText().isEmpty())
            continue;
        const QList<QTextLayout::FormatRange> ranges = rangesOf(start, start + block.length() - 1);
        if (ranges == layout->formats())
            continue;
        layout->setFormats(ranges);
        if (dirtyFrom < 0)
            dirtyFrom = start;
        dirtyTo = start + block.length();
    }
    if (dirtyFrom >= 0)
        doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

void MarkHighlighter::highlightBlock(const QString &blockText)
{
    if (muted_)
        return;
    const int start = currentBlock().position();
    for (const auto &range : rangesOf(start, start + int(blockText.size())))
        setFormat(range.start, range.length, range.format);
}
