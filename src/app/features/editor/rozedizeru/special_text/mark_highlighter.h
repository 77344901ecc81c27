#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"
#include "app/features/editor/rozedizeru/special_text/vuvu_special_text_span_builder.h"

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextLayout>

class EditorText;

// Draws the marks of EditorText into the document's blocks. The marks are found
// over the whole text (a hashtag may run across lines); only the blocks whose
// drawing an edit can change are formatted again. QSyntaxHighlighter formats the
// edited blocks; the other blocks an edit changes are formatted here in one go,
// those near the edit with it and the rest (an opened "**" pairing every later one
// anew) in short idle slices.
//
// Blocks are never formatted one by one outside an edit: QSyntaxHighlighter's own
// full pass tells the layout about each block separately, which costs time in the
// square of the page's length once the text field shows the document.
class MarkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // `text` must be connected to the document before this highlighter is made.
    // Formats the whole document before it returns.
    MarkHighlighter(EditorText *text, VuvuSpecialTextSpanBuilder builder, QTextDocument *document);

    const VuvuSpecialTextSpanBuilder &builder() const { return builder_; }
    // A new accent (a change of look) redraws every block.
    void setAccent(const QColor &accent);
    // Whether blocks wait for an idle slice.
    bool hasBacklog() const { return backlogFrom_ >= 0; }
    // Formats every waiting block now.
    void formatBacklogNow();
    // Formats the whole document again.
    void formatAll();

    // Characters after the edit formatted together with it.
    static constexpr int immediateSpan = 16 * 1024;
    // Characters formatted per idle slice.
    static constexpr int sliceSpan = 64 * 1024;

protected:
    void highlightBlock(const QString &blockText) override;

private:
    void onMarksChanged(int from, int to, TextChange change);
    void addBacklog(int from, int to);
    void formatSlice();
    // Formats the blocks that start in [from, to) (and the one holding `from`), except
    // those starting in [skipFrom, skipTo), and tells the layout once.
    void formatBlocks(int from, int to, int skipFrom = -1, int skipTo = -1);
    QList<QTextLayout::FormatRange> rangesOf(int blockStart, int blockEnd);

    QPointer<EditorText> text_;
    VuvuSpecialTextSpanBuilder builder_;
    bool muted_ = false;
    // Dirty blocks not formatted yet: [backlogFrom_, backlogTo_), -1 when none.
    int backlogFrom_ = -1;
    int backlogTo_ = -1;
    bool sliceScheduled_ = false;
    QList<VuvuSpecialTextSpanBuilder::Piece> scratch_;
};
