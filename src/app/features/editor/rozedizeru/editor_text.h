#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;

// The editor's text as the plain characters the author typed (a line feed between
// paragraphs), kept beside its QTextDocument and brought up to date by each change,
// together with its marks and its word and punctuation counts. Reading the content
// or counting words on every key then costs nothing in the length of the page.
class EditorText : public QObject {
    Q_OBJECT

public:
    // Connects to `document` first, so marks are current before a highlighter that
    // connects later formats the changed blocks.
    explicit EditorText(QTextDocument *document, QObject *parent = nullptr);
    // As above, for a document whose whole text is known to be `text` (line feeds
    // between paragraphs): the text is shared rather than read back and converted.
    EditorText(QTextDocument *document, QString text, QObject *parent = nullptr);

    const QString &text() const { return text_; }
    const QList<SpecialSpan> &spans() const { return spans_; }
    int wordCount() const { return words_; }
    int tokenCount() const { return tokens_; }

    // The index range of the spans that overlap [from, to).
    std::pair<qsizetype, qsizetype> spansIn(int from, int to) const;
    // The span that holds `position`, or null.
    const SpecialSpan *spanAt(int position) const;

    // Reads the whole document again (after it was replaced in one go).
    void reload();

    // Whether the change being reported comes from the author's own input
    // (keys, input method, paste, cut): set by the text field around its handlers.
    void setUserEdit(bool user) { userEdit_ = user; }
    bool isUserEdit() const { return userEdit_; }

Q_SIGNALS:
    // The text changed: `change` in positions of the new text. Emitted after the
    // marks and counts are current.
    void textChanged(TextChange change, bool userEdit);
    // The drawing of [from, to) may have changed by `change` (in positions of the
    // new text; the whole text after a reload).
    void marksChanged(int from, int to, TextChange change);

private:
    void countAll();
    void onContentsChange(int position, int removed, int added);
    void count(QStringView part, int sign);

    QPointer<QTextDocument> document_;
    QString text_;
    QList<SpecialSpan> spans_;
    int words_ = 0;
    int tokens_ = 0;
    bool userEdit_ = false;
};
