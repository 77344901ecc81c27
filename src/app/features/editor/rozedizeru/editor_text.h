#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"
#include "core/utils/text_counts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QTextBlock;
class QTextDocument;

// The editor's text as the plain characters the author typed (a line feed between
// paragraphs), kept beside its QTextDocument and brought up to date by each change,
// together with its marks and its word and punctuation counts. Reading the content
// or counting words on every key then costs nothing in the length of the page: the
// counts are kept per paragraph (in the document's blocks) and an edit recounts only
// the paragraphs it touched. One EditorText per document: the counts live in its blocks.
class EditorText : public QObject {
    Q_OBJECT

public:
    // The counts of the whole text, shared with the counts kept in the blocks: a block
    // the document drops (paragraphs joined, text removed) takes its own out.
    struct Totals {
        TextCounts counts;
    };

    // Connects to `document` first, so marks are current before a highlighter that
    // connects later formats the changed blocks.
    explicit EditorText(QTextDocument *document, QObject *parent = nullptr);
    // As above, for a document whose whole text is known to be `text` (line feeds
    // between paragraphs): the text is shared rather than read back and converted.
    EditorText(QTextDocument *document, QString text, QObject *parent = nullptr);

    const QString &text() const { return text_; }
    const QList<SpecialSpan> &spans() const { return spans_; }
    int wordCount() const { return totals_->counts.words; }
    int tokenCount() const { return totals_->counts.tokens; }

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
    // Counts the paragraph of `block` again from the mirrored text.
    void recount(QTextBlock block);

    QPointer<QTextDocument> document_;
    QString text_;
    QList<SpecialSpan> spans_;
    std::shared_ptr<Totals> totals_ = std::make_shared<Totals>();
    bool userEdit_ = false;
};
