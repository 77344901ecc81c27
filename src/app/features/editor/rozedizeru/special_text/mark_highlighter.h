#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"
#include "app/features/editor/rozedizeru/special_text/vuvu_special_text_span_builder.h"

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextLayout>

class EditorText;

// Draws the marks of EditorText into the document's blocks. The marks are found
// over the whole text; only the blocks whose drawing an edit can change are
// formatted again: those near the edit with it, the rest (an opened "**" pairing
// every later one of a long paragraph anew) in short idle slices.
//
// The formats of an edit are applied here rather than by QSyntaxHighlighter's own
// pass over the edited blocks, which tells the layout that each of them changed
// from its first character: a key typed at the end of a long paragraph would then
// repaint the whole paragraph, and a pass over many blocks costs time in the square
// of their number once the text field shows the document. rehighlight() and
// rehighlightBlock() still work through highlightBlock().
class MarkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // `text` must be connected to the document before this highlighter is made.
    // Formats the first openingSpan characters before it returns (more than a window
    // shows of a page opened at its start), the rest in idle slices.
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

    // The first offset below `limit` whose format differs between two format lists of
    // a block (the first range holding an offset gives its format), or -1.
    static int firstDifference(const QList<QTextLayout::FormatRange> &before,
                               const QList<QTextLayout::FormatRange> &after, int limit);

    // Characters after the edit formatted together with it.
    static constexpr int immediateSpan = 16 * 1024;
    // Characters formatted per idle slice.
    static constexpr int sliceSpan = 64 * 1024;
    // Characters formatted when the highlighter is made.
    static constexpr int openingSpan = 64 * 1024;

protected:
    void highlightBlock(const QString &blockText) override;

private:
    void onMarksChanged(int from, int to, TextChange change);
    void addBacklog(int from, int to);
    void formatSlice();
    // Ends the document's change of formats set outside an edit (see the source).
    void endFormatChange();
    // Formats the blocks that start in [from, to) (and the one holding `from`), except
    // those starting in [skipFrom, skipTo), and tells the layout once.
    void formatBlocks(int from, int to, int skipFrom = -1, int skipTo = -1);
    // Formats the blocks an edit changed; the layout lays them out anew anyway and is
    // told only of a change before the edit's position.
    void formatEditedBlocks(int from, int to, int editPosition);
    QList<QTextLayout::FormatRange> rangesOf(int blockStart, int blockEnd);
    // The layout formats of a block with `ranges`, keeping an input method's own.
    static QList<QTextLayout::FormatRange> withPreedit(QTextLayout *layout, QList<QTextLayout::FormatRange> ranges);

    QPointer<EditorText> text_;
    VuvuSpecialTextSpanBuilder builder_;
    bool muted_ = false;
    // Whether QSyntaxHighlighter's own pass over edited blocks is switched off.
    bool ownEditPass_ = false;
    // Dirty blocks not formatted yet: [backlogFrom_, backlogTo_), -1 when none.
    int backlogFrom_ = -1;
    int backlogTo_ = -1;
    bool sliceScheduled_ = false;
    QList<VuvuSpecialTextSpanBuilder::Piece> scratch_;
};
