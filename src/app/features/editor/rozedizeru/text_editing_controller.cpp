#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/utils/text_hunks.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace {
QTextBlockFormat paragraphFormat(qreal lineHeight)
{
    // A fixed height (a proportional one would be a share of the font's own line
    // spacing, which the CJK faces make about 1.45 times their size).
    QTextBlockFormat format;
    format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    return format;
}

// Whether the document's text, with line feeds for its paragraph breaks, is `text`
// itself: the characters the document turns into paragraph breaks (or drops) are absent.
bool storedAsGiven(QStringView text)
{
    for (const QChar c : {QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(0xFDD0), QChar(0xFDD1)})
        if (text.contains(c))
            return false;
    return true;
}

} // namespace

TextEditingController::TextEditingController(QString initialText, QObject *parent, qreal lineHeight)
    : QObject(parent), lineHeight_(lineHeight), document_(new QTextDocument(this))
{
    document_->setDocumentMargin(0);
    // A document tells of its changes only once it has a layout: a text no view shows yet
    // (the open page's between two editors) keeps its mirror current all the same.
    document_->documentLayout();
    document_->setUndoRedoEnabled(false);
    // The first paragraph carries the line height; every paragraph split from it
    // inherits it, so one insertion formats the whole text.
    QTextCursor cursor(document_);
    cursor.setBlockFormat(paragraphFormat(lineHeight_));
    if (!initialText.isEmpty())
        cursor.insertText(initialText);
    document_->setUndoRedoEnabled(true);
    document_->setModified(false);
    // A long page is not read back out of the document when the document holds
    // exactly the text given: line feeds are its only paragraph breaks.
    if (storedAsGiven(initialText))
        editorText_ = new EditorText(document_, std::move(initialText), this);
    else
        editorText_ = new EditorText(document_, this);
}

TextEditingController::~TextEditingController() = default;

void TextEditingController::applyEdit(TextChange change, const QString &source)
{
    const QString &current = editorText_->text();
    const bool inStep = change.position >= 0 && change.removed >= 0 && change.added >= 0 &&
                        change.position + change.removed <= current.size() &&
                        change.position + change.added <= source.size() &&
                        current.size() - change.removed + change.added == source.size();
    if (!inStep) {
        setText(source);
        return;
    }
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.setPosition(change.position);
    cursor.setPosition(change.position + change.removed, QTextCursor::KeepAnchor);
    if (change.added == 0)
        cursor.removeSelectedText();
    else
        cursor.insertText(source.mid(change.position, change.added));
    if (document_->isEmpty())
        cursor.setBlockFormat(paragraphFormat(lineHeight_));
    cursor.endEditBlock();
}

namespace {

// Text put in just before the caret that could as well stand at the caret (the text
// between is the start of what was put in: "end." + ".\nTheirs" reads as "end.\nTheirs."
// too) is taken as put in at the caret, so that it comes after it. Where another
// program added a line after the author's last words, the next key then goes on after
// those words, not after the other program's line.
void slideInsertionsToCaret(QList<text_hunks::Hunk> &hunks, const QString &before, const QString &after,
                            qsizetype caret)
{
    for (qsizetype i = 0; i < hunks.size(); ++i) {
        text_hunks::Hunk &hunk = hunks[i];
        const qsizetype by = caret - hunk.from;
        if (hunk.removed != 0 || by <= 0 || by > hunk.added)
            continue;
        if (i + 1 < hunks.size() && hunks[i + 1].from <= caret)
            continue;
        if (QStringView(before).sliced(hunk.from, by) != QStringView(after).sliced(hunk.newFrom, by))
            continue;
        hunk.from += by;
        hunk.newFrom += by;
    }
}

} // namespace

void TextEditingController::setText(const QString &text, QTextCursor *caret)
{
    const QString &current = editorText_->text();
    if (current == text)
        return;
    // Only the places that differ are edited, so cursors elsewhere keep their text.
    QList<text_hunks::Hunk> hunks = text_hunks::diff(current, text);
    if (caret)
        slideInsertionsToCaret(hunks, current, text, caret->position());
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    // From the last place to the first: the positions of the ones before stay valid (the
    // mirror follows once, when the block ends).
    for (auto it = hunks.crbegin(); it != hunks.crend(); ++it) {
        if (caret)
            caret->setKeepPositionOnInsert(caret->position() <= it->from);
        cursor.setPosition(int(it->from));
        cursor.setPosition(int(it->from + it->removed), QTextCursor::KeepAnchor);
        if (it->added == 0)
            cursor.removeSelectedText();
        else
            cursor.insertText(text.mid(it->newFrom, it->added));
    }
    if (document_->isEmpty())
        cursor.setBlockFormat(paragraphFormat(lineHeight_));
    cursor.endEditBlock();
    if (caret) {
        // Qt keeps the anchor of no cursor on an insertion: the caret is collapsed again,
        // and typing must move it past what it types.
        caret->setKeepPositionOnInsert(false);
        caret->setPosition(caret->position());
    }
}

void TextEditingController::append(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextCursor cursor(document_);
    // An undo step of its own, never merged into the typing before it.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    cursor.endEditBlock();
}

void TextEditingController::setCaretView(QTextEdit *view)
{
    caretView_ = view;
}

void TextEditingController::replace(const QString &text)
{
    QTextEdit *field = caretView_;
    if (!field || field->document() != document_ || field->textCursor().hasSelection()) {
        setText(text);
        return;
    }
    QTextCursor caret = field->textCursor();
    setText(text, &caret);
    if (caret.position() != field->textCursor().position() || field->textCursor().hasSelection())
        field->setTextCursor(caret);
}

void TextEditingController::reset(const QString &text)
{
    // One edit over the whole text, outside the history: undo starts from the new text.
    document_->setUndoRedoEnabled(false);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.movePosition(QTextCursor::Start);
    cursor.setBlockFormat(paragraphFormat(lineHeight_));
    cursor.endEditBlock();
    document_->setUndoRedoEnabled(true);
    document_->setModified(false);
}

void TextEditingController::setLineHeight(qreal lineHeight)
{
    if (lineHeight == lineHeight_)
        return;
    lineHeight_ = lineHeight;
    document_->setUndoRedoEnabled(false);
    QTextCursor cursor(document_);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(paragraphFormat(lineHeight_));
    document_->setUndoRedoEnabled(true);
}
