#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/utils/common_ends.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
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

void TextEditingController::setText(const QString &text)
{
    const QString &current = editorText_->text();
    if (current == text)
        return;
    // Only the middle that differs is replaced.
    const auto [prefix, suffix] = commonEnds(current, text);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(current.size() - suffix), QTextCursor::KeepAnchor);
    const QString middle = text.mid(prefix, text.size() - suffix - prefix);
    if (middle.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(middle);
    if (document_->isEmpty())
        cursor.setBlockFormat(paragraphFormat(lineHeight_));
    cursor.endEditBlock();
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
