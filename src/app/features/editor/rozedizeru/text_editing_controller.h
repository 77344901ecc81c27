#pragma once

#include "app/features/editor/rozedizeru/editor_text.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTextCursor;
class QTextDocument;
class QTextEdit;

// The text of one editor and its undo history: a plain-text QTextDocument whose
// every paragraph has the editor's line height (`lineHeight` pixels from one line to
// the next), with the mirrored EditorText. Hosts read and write the text here; the
// view shows the same document.
class TextEditingController : public QObject {
    Q_OBJECT

public:
    explicit TextEditingController(QString initialText, QObject *parent = nullptr,
                                   qreal lineHeight = lineHeightFactor * 16);
    ~TextEditingController() override;

    QTextDocument *document() const { return document_; }
    EditorText *editorText() const { return editorText_; }

    const QString &text() const { return editorText_->text(); }
    // Replaces the text with `text` as one undoable edit of only the places that differ,
    // so cursors (the caret, the selection) and the undo history follow the text as Qt
    // moves them for any edit, and writing a long text back stays cheap.
    //
    // With `caret` (a cursor without a selection), the new text of a place that begins at
    // the caret or after it stays after the caret, and that of a place the caret was in or
    // at the end of comes before it: the caret stays after the text it followed.
    void setText(const QString &text, QTextCursor *caret = nullptr);
    // The edit `change` made to another copy of this text, whose text is `source` after
    // it (zen mode's edits written back): only that range is edited, in time of the
    // edit. A copy that is not in step any more takes `source` whole.
    void applyEdit(TextChange change, const QString &source);
    // setText() as a text that came from elsewhere (a pull, a merge, a restore): the caret
    // of the view that shows this text last (setCaretView) follows the text it was after;
    // with a selection there, the selection moves as Qt moves cursors.
    void replace(const QString &text);
    // The view whose caret replace() keeps in place: the one made last on this text.
    void setCaretView(QTextEdit *view);
    // A new text with a fresh undo history (another page opened in this text).
    void reset(const QString &text);
    // Empties the text (undoable).
    void clear() { setText(QString()); }
    // Adds `text` after the end as one undoable edit, in time that grows with `text`
    // alone: the text before it is neither copied nor compared.
    void append(const QString &text);

    // The distance of two lines as a multiple of the font size.
    static constexpr qreal lineHeightFactor = 2.0;
    qreal lineHeight() const { return lineHeight_; }
    // Gives every paragraph the line height `lineHeight` (another font size). A change of
    // formats only, but the document cannot keep its undo history over it.
    void setLineHeight(qreal lineHeight);

    // Zen mode's controller switches its flow mode; this one has none.
    virtual void toggleFlowMode() {}

private:
    qreal lineHeight_;
    QTextDocument *document_;
    EditorText *editorText_;
    QPointer<QTextEdit> caretView_;
};
