#include "app/features/editor/rozedizeru/editor_text.h"

#include "core/utils/helper.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// The document's text of [from, to) with its paragraph separators as line feeds.
QString documentText(QTextDocument *document, int from, int to)
{
    if (to <= from)
        return {};
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString part = cursor.selectedText();
    part.replace(QChar::ParagraphSeparator, u'\n');
    return part;
}

// Whether the document's text of [from, to) is `expected` (line feeds for its paragraph
// breaks), read block by block: a change of formats over a long page is told apart
// without copying the page.
bool documentTextIs(QTextDocument *document, int from, int to, QStringView expected)
{
    int position = from;
    for (QTextBlock block = document->findBlock(from); block.isValid() && position < to; block = block.next()) {
        const int start = block.position();
        const QString text = block.text();
        const int end = std::min(to, start + int(text.size()));
        if (end > position) {
            if (QStringView(text).sliced(position - start, end - position) !=
                expected.sliced(position - from, end - position))
                return false;
            position = end;
        }
        if (position < to) { // the paragraph break after the block
            if (expected[position - from] != u'\n')
                return false;
            ++position;
        }
    }
    return position == to;
}

// Word and punctuation runs never reach across a whitespace character.
bool separatesRuns(QChar c)
{
    return special_text::isWhitespace(c);
}

} // namespace

EditorText::EditorText(QTextDocument *document, QObject *parent) : QObject(parent), document_(document)
{
    connect(document, &QTextDocument::contentsChange, this, &EditorText::onContentsChange);
    reload();
}

EditorText::EditorText(QTextDocument *document, QString text, QObject *parent)
    : QObject(parent), document_(document), text_(std::move(text))
{
    Q_ASSERT(text_.size() == document->characterCount() - 1);
    connect(document, &QTextDocument::contentsChange, this, &EditorText::onContentsChange);
    countAll();
}

void EditorText::reload()
{
    if (!document_)
        return;
    text_ = document_->toRawText();
    text_.replace(QChar::ParagraphSeparator, u'\n');
    countAll();
}

void EditorText::countAll()
{
    spans_ = MarkTokenizer::tokenize(text_);
    words_ = Helper::wordCount(text_);
    tokens_ = Helper::tokenCount(text_);
}

void EditorText::count(QStringView part, int sign)
{
    words_ += sign * Helper::wordCount(part);
    tokens_ += sign * Helper::tokenCount(part);
}

void EditorText::onContentsChange(int position, int removed, int added)
{
    if (!document_)
        return;
    const int oldLength = int(text_.size());
    const int newLength = document_->characterCount() - 1; // without the closing paragraph mark
    // The document may count its closing paragraph mark in a change: trim to the text.
    added = std::min(added, newLength - position);
    removed = added - (newLength - oldLength);
    if (position < 0 || added < 0 || removed < 0 || position + removed > oldLength) {
        const QString before = text_;
        reload();
        Q_EMIT marksChanged(0, int(text_.size()), TextChange{0, int(before.size()), int(text_.size())});
        if (before != text_)
            Q_EMIT textChanged(TextChange{0, int(before.size()), int(text_.size())}, userEdit_);
        return;
    }
    if (removed == added &&
        documentTextIs(document_, position, position + added, QStringView(text_).sliced(position, removed)))
        return; // a change of formats only
    const QString inserted = documentText(document_, position, position + added);

    // The counts of the runs around the edit, before and after it. (Read through a
    // view: a non-const index would copy a text shared with a reader.)
    const QStringView old(text_);
    int from = position;
    while (from > 0 && !separatesRuns(old[from - 1]))
        --from;
    int to = position + removed;
    while (to < oldLength && !separatesRuns(old[to]))
        ++to;
    count(QStringView(text_).sliced(from, to - from), -1);
    if (text_.isDetached()) {
        text_.replace(position, removed, inserted);
    } else {
        // The text is shared with a reader (the edit on its way to the store): build
        // the new one in a single copy, with room for the next keys, rather than
        // detaching and then growing it.
        QString next;
        next.reserve(text_.size() - removed + added + 4096);
        next.append(QStringView(text_).first(position));
        next.append(inserted);
        next.append(QStringView(text_).sliced(position + removed));
        text_ = std::move(next);
    }
    const int newTo = to + added - removed;
    count(QStringView(text_).sliced(from, newTo - from), +1);

    const TextChange change{position, removed, added};
    const auto [dirtyFrom, dirtyTo] = MarkTokenizer::retokenize(spans_, text_, change);
    Q_EMIT marksChanged(dirtyFrom, dirtyTo, change);
    Q_EMIT textChanged(change, userEdit_);
}

std::pair<qsizetype, qsizetype> EditorText::spansIn(int from, int to) const
{
    const auto first = std::partition_point(spans_.cbegin(), spans_.cend(),
                                            [from](const SpecialSpan &s) { return s.end <= from; });
    auto last = first;
    while (last != spans_.cend() && last->start < to)
        ++last;
    return {first - spans_.cbegin(), last - spans_.cbegin()};
}

const SpecialSpan *EditorText::spanAt(int position) const
{
    const auto [first, last] = spansIn(position, position + 1);
    return first < last ? &spans_[first] : nullptr;
}
