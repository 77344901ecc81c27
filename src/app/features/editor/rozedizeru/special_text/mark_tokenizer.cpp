#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <algorithm>

namespace {

// Where the walk stands before it reads a character.
struct WalkState {
    bool open = false;
    SpecialTextKind kind = SpecialTextKind::hashTag;
    int start = 0;        // the open special text's first character
    int pendingStart = 0; // where the characters read since the last piece boundary begin
};

// Characters that can start or end a mark; every other one only extends the piece.
inline bool isMarkCharacter(QChar c)
{
    switch (c.unicode()) {
    case u'#':
    case u'~':
    case u'*':
    case u'[':
    case u' ':
    case u')':
    case u'\n':
    case u'\r':
        return true;
    default:
        return false;
    }
}

// Reads text[i]; appends the special text it closes to `out`.
inline void step(WalkState &s, QStringView text, int i, QList<SpecialSpan> &out)
{
    const QChar c = text[i];
    if (!isMarkCharacter(c))
        return;
    const bool hasPrevious = i - 1 >= s.pendingStart;
    const QChar previous = hasPrevious ? text[i - 1] : QChar();
    if (!s.open) {
        auto open = [&](SpecialTextKind kind, int start) {
            s.open = true;
            s.kind = kind;
            s.start = start;
            s.pendingStart = i + 1;
        };
        if (c == HashTagText::flag)
            open(SpecialTextKind::hashTag, i);
        else if (c == u'~' && previous == u'~')
            open(SpecialTextKind::strikethrough, i - 1);
        else if (c == u'*' && previous == u'*')
            open(SpecialTextKind::bold, i - 1);
        else if (c == u'[' && previous == u'!')
            open(SpecialTextKind::imageLink, i - 1);
        return;
    }
    // A hashtag and an image link end at their line's break. Bold and strikethrough
    // pair within their paragraph: a run broken by a single line break still ends at
    // its end mark on the next line (drawn plain), so the marks after it pair as if it
    // were plain text; one left open when its paragraph ends (an empty line) ends
    // there, plain, and opens nothing in the next paragraph.
    const bool lineBreak = c == u'\n' || c == u'\r';
    const bool paragraphEnd = lineBreak && (previous == u'\n' || previous == u'\r') && !(c == u'\n' && previous == u'\r');
    bool closes = false;
    switch (s.kind) {
    case SpecialTextKind::hashTag:
        // "contains a whitespace and ends with a space" comes down to the space itself.
        closes = lineBreak || c == HashTagText::endFlag;
        break;
    case SpecialTextKind::strikethrough:
        closes = paragraphEnd || (c == u'~' && previous == u'~');
        break;
    case SpecialTextKind::bold:
        closes = paragraphEnd || (c == u'*' && previous == u'*');
        break;
    case SpecialTextKind::imageLink:
        closes = lineBreak || c == ImageLink::endFlag;
        break;
    }
    if (closes) {
        out.append(special_text::finish(s.kind, text, s.start, i + 1, true));
        s.open = false;
        s.pendingStart = i + 1;
    }
}

// The walk's state before position y, as the spans of that text record it. `j` is a
// cursor into `spans` that only moves forward: afterwards spans[j] is the first span
// that ends after y (or an open one reaching y).
WalkState stateAt(const QList<SpecialSpan> &spans, qsizetype &j, int y)
{
    const qsizetype n = spans.size();
    while (j < n && !(spans[j].end > y || (!spans[j].closed && spans[j].end >= y)))
        ++j;
    WalkState s;
    s.pendingStart = j > 0 ? spans[j - 1].end : 0;
    if (j < n && spans[j].start < y) {
        const SpecialSpan &span = spans[j];
        if (span.start + special_text::startMarkLength(span.kind) <= y) {
            s.open = true;
            s.kind = span.kind;
            s.start = span.start;
            s.pendingStart = span.start + special_text::startMarkLength(span.kind);
        }
        // else: y is inside a two-character start mark; its first character is pending.
    }
    return s;
}

void shift(SpecialSpan &span, int delta)
{
    span.start += delta;
    span.end += delta;
    span.shownStart += delta;
    span.shownEnd += delta;
}

// spans[from, to) := fresh, in place.
void splice(QList<SpecialSpan> &spans, qsizetype from, qsizetype to, QList<SpecialSpan> &fresh)
{
    const qsizetype old = to - from;
    const qsizetype common = std::min(old, fresh.size());
    for (qsizetype i = 0; i < common; ++i)
        spans[from + i] = std::move(fresh[i]);
    if (old > common)
        spans.remove(from + common, old - common);
    else if (fresh.size() > common)
        spans.insert(from + common, fresh.size() - common, SpecialSpan{});
    for (qsizetype i = common; i < fresh.size(); ++i)
        spans[from + i] = std::move(fresh[i]);
}

} // namespace

QList<SpecialSpan> MarkTokenizer::tokenize(QStringView text)
{
    QList<SpecialSpan> out;
    WalkState s;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i)
        step(s, text, i, out);
    if (s.open)
        out.append(special_text::finish(s.kind, text, s.start, n, false));
    return out;
}

std::pair<int, int> MarkTokenizer::retokenize(QList<SpecialSpan> &spans, QStringView text, TextChange change)
{
    const int p = change.position;
    const int addedEnd = p + change.added;
    const int delta = change.added - change.removed;
    const int n = int(text.size());

    // The walk restarts at p in the state the old spans record there; the span that
    // holds p (if any) is walked again. (The spans before p are found by halving, not
    // read one by one: a key at the end of a long page passes none of them.)
    qsizetype keep = std::partition_point(spans.cbegin(), spans.cend(), [p](const SpecialSpan &span) {
                         return !(span.end > p || (!span.closed && span.end >= p));
                     }) - spans.cbegin();
    WalkState s = stateAt(spans, keep, p);
    int dirtyFrom = p;
    if (keep < spans.size() && spans[keep].start < p)
        dirtyFrom = spans[keep].start;

    QList<SpecialSpan> fresh;
    qsizetype j = keep; // cursor over the old spans after the edit
    qsizetype tailFrom = spans.size();
    int dirtyTo = n;
    bool synced = false;
    for (int i = p; i < n && !synced; ++i) {
        step(s, text, i, fresh);
        const int x = i + 1;
        // After the edit and one character past it, the walks read the same text; once
        // they are in the same state, they stay in it.
        if (x <= addedEnd || x >= n)
            continue;
        const int y = x - delta;
        const WalkState old = stateAt(spans, j, y);
        if (old.open != s.open)
            continue;
        const bool pendingEmpty = s.pendingStart == x;
        const bool oldPendingEmpty = old.pendingStart == y;
        if (pendingEmpty != oldPendingEmpty)
            continue;
        if (!s.open) {
            tailFrom = j;
            dirtyTo = x;
            synced = true;
            break;
        }
        if (s.kind != old.kind || (s.start >= p && s.start < addedEnd))
            continue;
        const int mappedStart = s.start < p ? s.start : s.start - delta;
        if (mappedStart != old.start)
            continue;
        // The same special text, still open: it ends where the old one did.
        const SpecialSpan &before = spans[j];
        SpecialSpan merged = special_text::finish(s.kind, text, s.start, before.end + delta, before.closed);
        const bool sameLook = merged.styled == before.styled && merged.kind != SpecialTextKind::imageLink;
        dirtyTo = sameLook ? x : merged.end;
        fresh.append(std::move(merged));
        tailFrom = j + 1;
        synced = true;
    }
    if (!synced && s.open)
        fresh.append(special_text::finish(s.kind, text, s.start, n, false));

    for (qsizetype i = tailFrom; i < spans.size(); ++i)
        shift(spans[i], delta);
    splice(spans, keep, tailFrom, fresh);
    return {dirtyFrom, std::max(dirtyFrom, dirtyTo)};
}
