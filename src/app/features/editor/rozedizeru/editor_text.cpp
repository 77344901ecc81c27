#include "app/features/editor/rozedizeru/editor_text.h"

#include "core/utils/helper.h"

#include <QTextBlock>
#include <QTextBlockUserData>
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

// The counts of one paragraph, kept in its block. The document deletes a block's data
// with the block, so a paragraph that goes (joined to the one before, removed, the
// whole text replaced) takes its counts out of the totals by itself, whichever of two
// joined blocks Qt keeps.
class BlockCounts final : public QTextBlockUserData {
public:
    explicit BlockCounts(std::shared_ptr<EditorText::Totals> totals) : totals_(std::move(totals)) {}
    ~BlockCounts() override { totals_->counts -= counts_; }

    const EditorText::Totals *totals() const { return totals_.get(); }
    void set(TextCounts counts)
    {
        totals_->counts -= counts_;
        totals_->counts += counts;
        counts_ = counts;
    }

private:
    std::shared_ptr<EditorText::Totals> totals_;
    TextCounts counts_;
};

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
    if (!document_)
        return;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
        recount(block);
}

void EditorText::recount(QTextBlock block)
{
    // Block positions are those of the mirror: it has a line feed for each paragraph break.
    const int start = std::min(block.position(), int(text_.size()));
    const int end = std::min(start + std::max(0, block.length() - 1), int(text_.size()));
    const TextCounts counts = Helper::counts(QStringView(text_).sliced(start, end - start));
    auto *kept = dynamic_cast<BlockCounts *>(block.userData());
    if (!kept || kept->totals() != totals_.get()) {
        kept = new BlockCounts(totals_);
        block.setUserData(kept); // deletes what the block held
    }
    kept->set(counts);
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
    // Only the paragraphs the edit touched are counted again: runs of words and
    // punctuation end at every line feed, so the others keep their counts.
    const QTextBlock last = document_->findBlock(position + added);
    for (QTextBlock block = document_->findBlock(position); block.isValid(); block = block.next()) {
        recount(block);
        if (block == last)
            break;
    }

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
