#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QFont>
#include <QList>
#include <QString>

class QTextDocument;

// Where zen mode's caret stands when the whole text is laid out as one paragraph at a
// fixed width: its line's top and the height of the whole. Lines never run across a
// line feed, so the whole is its paragraphs stacked: their heights are kept, and an
// edit lays out again only the paragraphs it changed (the document's blocks, one per
// paragraph of the text).
class ZenCaretLayout {
public:
    struct Caret {
        qreal y = 0;          // the top of the caret's line
        qreal height = 0;     // the height of the whole text
        qreal lineHeight = 0; // the preferred line height of the font
    };

    explicit ZenCaretLayout(qreal width = 636, QFont font = QFont());

    // After `change` (positions of the new text) of `document`, whose text is `text`.
    Caret update(const QTextDocument &document, QStringView text, TextChange change, int caret);
    // Without a known change: every paragraph is laid out again unless the paragraphs
    // kept still match the document's.
    Caret caretAt(const QTextDocument &document, QStringView text, int caret);

private:
    // Lays `paragraph` out; with `offset` >= 0 also gives the top of the line holding it.
    qreal layParagraph(QStringView paragraph, int offset = -1, qreal *lineTop = nullptr) const;
    void layAll(const QTextDocument &document, QStringView text);
    Caret caretIn(const QTextDocument &document, QStringView text, int caret) const;

    qreal width_;
    QFont font_;
    QList<qreal> heights_; // one per paragraph, in order
    qreal total_ = 0;
};
