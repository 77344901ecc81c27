/*
 * Fades the paragraphs around the one that holds the selection's anchor, using extra selections
 * laid over the field, so the document's own formats and undo history stay untouched. attach()
 * wires the field's caret and selection signals, the document's changes and the theme's changes to
 * applyDimming(), which works out both faded ranges afresh each time. Flow mode is only a flag
 * read through dimOpacity(), so a toggle has to run applyDimming() again before listeners hear of
 * it.
 */
#include "app/features/editor/zen_mode/zen_text_editing_controller.h"

#include "app/core/theme/theme_application.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

ZenTextEditingController::ZenTextEditingController(QString initialText, QObject *parent, qreal lineHeight)
    : TextEditingController(std::move(initialText), parent, lineHeight)
{
}

void ZenTextEditingController::toggleFlowMode()
{
    flowMode_ = !flowMode_;
    applyDimming();
    Q_EMIT flowModeChanged(flowMode_);
}

void ZenTextEditingController::attach(QTextEdit *field)
{
    field_ = field;
    connect(field, &QTextEdit::cursorPositionChanged, this, &ZenTextEditingController::applyDimming);
    connect(field, &QTextEdit::selectionChanged, this, &ZenTextEditingController::applyDimming);
    connect(document(), &QTextDocument::contentsChanged, this, &ZenTextEditingController::applyDimming);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &ZenTextEditingController::applyDimming);
    applyDimming();
}

void ZenTextEditingController::applyDimming()
{
    // The document and the theme can still signal after the field is gone; the QPointer is null by
    // then.
    if (!field_)
        return;
    const QColor ink = currentTokens().textColor;
    QPalette palette = field_->palette();
    // Setting the palette only on a real change spares the field a palette change event on each
    // caret move.
    if (palette.color(QPalette::Text) != ink) {
        palette.setColor(QPalette::Text, ink); // the caret's line, and the caret itself
        field_->setPalette(palette);
    }
    QColor dim = ink;
    dim.setAlphaF(ink.alphaF() * dimOpacity());
    QTextCharFormat dimmed;
    dimmed.setForeground(dim);

    // The caret's line is the paragraph holding the selection's base.
    QTextDocument *doc = document();
    // characterCount() includes the closing paragraph separator, so an empty document gives 1 and
    // end is 0.
    const int end = std::max(0, doc->characterCount() - 1);
    const int base = std::clamp(field_->textCursor().anchor(), 0, end);
    const QTextBlock line = doc->findBlock(base);
    const int lineStart = line.isValid() ? line.position() : 0;
    // length() counts the block's separator. For "ab\ncd" with the anchor in the first line,
    // lineStart is 0 and lineEnd is 0 + 3 - 1 = 2, so (0, 0) is skipped and (2, 5) is dimmed.
    const int lineEnd = line.isValid() ? line.position() + line.length() - 1 : end;

    QList<QTextEdit::ExtraSelection> selections;
    const auto addRange = [&](int from, int to) {
        if (to <= from)
            return;
        QTextCursor range(doc);
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        selections.append(QTextEdit::ExtraSelection{range, dimmed});
    };
    addRange(0, lineStart);
    addRange(lineEnd, end);
    field_->setExtraSelections(selections);
}
