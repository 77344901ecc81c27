#include "core/utils/text_merge.h"
#include "core/utils/common_ends.h"

#include <QChar>
#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace text_merge {
namespace {

// Units of work (steps of a diff, characters read) one merge or diff may take, each
// about as long as another: some 60 ms here. Past it the texts count as too different
// to merge.
constexpr qint64 workBudget = 6'000'000;
// What reading a character into tokens costs, in quarters of a unit: a line is found
// and numbered by a quick scan, a word by its kind of characters.
constexpr qsizetype lineQuarters = 1;
constexpr qsizetype wordQuarters = 16;

class Budget {
public:
    bool spend(qint64 units)
    {
        left_ -= units;
        return left_ >= 0;
    }
    bool exhausted() const { return left_ < 0; }
    qint64 left() const { return left_; }

private:
    qint64 left_ = workBudget;
};

// What changed between two texts: base[baseStart, baseEnd) became side[sideStart, sideEnd).
struct Change {
    qsizetype baseStart = 0;
    qsizetype baseEnd = 0;
    qsizetype sideStart = 0;
    qsizetype sideEnd = 0;
    // Joined from runs over text the diff kept by chance (its side text holds that text).
    bool joined = false;

    qsizetype shift() const { return (sideEnd - sideStart) - (baseEnd - baseStart); }
    bool insertsOnly() const { return baseStart == baseEnd; }
};
using Changes = std::vector<Change>;

// ---- Tokens ----

bool isIdeographic(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

// A word is a run of letters and digits or a run of spaces; a line break ("\r\n" too) and
// any other character (each CJK character) is a word of its own.
enum class Kind { letters, spaces, single };

Kind kindOf(char32_t c)
{
    if (c < 0x80) {
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
            return Kind::letters;
        if (c == U' ' || c == U'\t' || c == U'\v' || c == U'\f')
            return Kind::spaces;
        return Kind::single;
    }
    if (c == U'\n' || c == U'\r')
        return Kind::single;
    if (QChar::isSpace(c))
        return Kind::spaces;
    if ((QChar::isLetterOrNumber(c) || QChar::isMark(c)) && !isIdeographic(c))
        return Kind::letters;
    return Kind::single;
}

char32_t codePointAt(QStringView t, qsizetype i, int &width)
{
    if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
        width = 2;
        return QChar::surrogateToUcs4(t[i], t[i + 1]);
    }
    width = 1;
    return t[i].unicode();
}

char32_t codePointBefore(QStringView t, qsizetype i)
{
    if (t[i - 1].isLowSurrogate() && i >= 2 && t[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(t[i - 2], t[i - 1]);
    return t[i - 1].unicode();
}

// Whether a word ends at `p` of `t`, however the text before and after it goes on.
bool isWordBoundary(QStringView t, qsizetype p)
{
    if (p <= 0 || p >= t.size())
        return true;
    if (t[p].isLowSurrogate() && t[p - 1].isHighSurrogate())
        return false;
    if (t[p - 1] == u'\r' && t[p] == u'\n')
        return false;
    int width = 1;
    const Kind before = kindOf(codePointBefore(t, p));
    return before == Kind::single || before != kindOf(codePointAt(t, p, width));
}

bool isLineBoundary(QStringView t, qsizetype p)
{
    return p <= 0 || p >= t.size() || t[p - 1] == u'\n';
}

// Where the word that starts at `at` of `t` ends, within `to`.
qsizetype wordEnd(QStringView t, qsizetype at, qsizetype to)
{
    int width = 1;
    const char32_t first = codePointAt(t, at, width);
    qsizetype end = at + width;
    const Kind kind = kindOf(first);
    if (first == U'\r' && end < to && t[end] == u'\n') {
        ++end;
    } else if (kind != Kind::single) {
        while (end < to) {
            int w = 1;
            if (kindOf(codePointAt(t, end, w)) != kind)
                break;
            end += w;
        }
    }
    return std::min(end, to);
}

// The starts of the words of t[from, to), and `to` last.
void splitWords(QStringView t, qsizetype from, qsizetype to, std::vector<qsizetype> &bounds)
{
    for (qsizetype at = from; at < to; at = wordEnd(t, at, to))
        bounds.push_back(at);
    bounds.push_back(to);
}

void splitLines(QStringView t, qsizetype from, qsizetype to, std::vector<qsizetype> &bounds)
{
    qsizetype at = from;
    while (at < to) {
        bounds.push_back(at);
        const qsizetype brk = t.indexOf(u'\n', at);
        at = brk < 0 || brk >= to ? to : brk + 1;
    }
    bounds.push_back(to);
}

// ---- The diff of two lists of tokens ----

struct Span {
    qsizetype a0, a1, b0, b1;
};

// Myers' diff, with the common start and end stripped first; a difference of many edits
// is cut at the tokens that occur once on each side (as patience diff does) and the parts
// diffed apart. Every step is paid for from the budget.
class TokenDiff {
public:
    // `mostEdits`: the most edits looked for where no token is unique to cut at.
    // Tokens are numbered 0 .. `tokens` - 1.
    TokenDiff(const std::vector<int> &a, const std::vector<int> &b, qsizetype tokens, qsizetype mostEdits,
              Budget &budget)
        : a_(a), b_(b), mostEdits_(mostEdits), budget_(budget), tokens_(tokens)
    {
    }

    bool run(std::vector<Span> &out)
    {
        std::vector<Span> found;
        if (!range(0, qsizetype(a_.size()), 0, qsizetype(b_.size()), found, 0))
            return false;
        compact(found, out);
        return true;
    }

private:
    // hopeless: more edits than the most looked for, whatever the diff.
    enum class Outcome { found, tooLong, outOfBudget, hopeless };

    // Of the ways to place a change that only inserts (or only deletes) among equal
    // tokens, the one that joins it to the change before it, else the last: two sides
    // that typed at one place are then found at one place, and a run typed with words
    // of its neighbourhood stays one change.
    void compact(const std::vector<Span> &spans, std::vector<Span> &out) const
    {
        const auto last = [&](const Span &s) { return s.a0 == s.a1 ? b_[size_t(s.b1 - 1)] : a_[size_t(s.a1 - 1)]; };
        const auto first = [&](const Span &s) { return s.a0 == s.a1 ? b_[size_t(s.b0)] : a_[size_t(s.a0)]; };
        const auto shifted = [](Span s, qsizetype by) { return Span{s.a0 + by, s.a1 + by, s.b0 + by, s.b1 + by}; };
        for (size_t i = 0; i < spans.size(); ++i) {
            Span s = spans[i];
            if (s.a0 == s.a1 || s.b0 == s.b1) {
                const qsizetype beforeA = out.empty() ? 0 : out.back().a1;
                const qsizetype beforeB = out.empty() ? 0 : out.back().b1;
                Span left = s;
                while (left.a0 > beforeA && left.b0 > beforeB && last(left) == a_[size_t(left.a0 - 1)])
                    left = shifted(left, -1);
                if (!out.empty() && left.a0 == beforeA && left.b0 == beforeB) {
                    out.back().a1 = left.a1;
                    out.back().b1 = left.b1;
                    continue;
                }
                const qsizetype afterA = i + 1 < spans.size() ? spans[i + 1].a0 : qsizetype(a_.size());
                const qsizetype afterB = i + 1 < spans.size() ? spans[i + 1].b0 : qsizetype(b_.size());
                while (s.a1 < afterA && s.b1 < afterB && first(s) == a_[size_t(s.a1)])
                    s = shifted(s, 1);
            }
            append(out, s);
        }
        // Two runs typed on either side of a few kept tokens that the second run holds
        // too: the kept tokens are matched to the last of them in it, so that a run typed
        // with words of its neighbourhood is one run, whatever was typed after it.
        for (size_t i = 0; i + 1 < out.size(); ++i) {
            Span &first = out[i];
            Span &second = out[i + 1];
            const qsizetype kept = second.a0 - first.a1;
            if (first.a0 != first.a1 || second.a0 != second.a1 || kept < 1 || kept > 3)
                continue;
            for (qsizetype p = second.b1 - kept; p >= second.b0; --p) {
                if (!std::equal(a_.begin() + first.a1, a_.begin() + second.a0, b_.begin() + p))
                    continue;
                first.b1 = p;
                second.b0 = p + kept;
                break;
            }
        }
        out.erase(std::remove_if(out.begin(), out.end(), [](const Span &s) { return s.a0 == s.a1 && s.b0 == s.b1; }),
                  out.end());
    }

    static void append(std::vector<Span> &out, Span s)
    {
        if (!out.empty() && out.back().a1 == s.a0 && out.back().b1 == s.b0) {
            out.back().a1 = s.a1;
            out.back().b1 = s.b1;
        } else {
            out.push_back(s);
        }
    }

    bool range(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, std::vector<Span> &out, int depth)
    {
        const qsizetype start = a0;
        while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) {
            ++a0;
            ++b0;
        }
        while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) {
            --a1;
            --b1;
        }
        if (!budget_.spend(a0 - start + 1))
            return false;
        if (a0 == a1 && b0 == b1)
            return true;
        if (a0 == a1 || b0 == b1) {
            append(out, {a0, a1, b0, b1});
            return true;
        }
        Outcome outcome = myers(a0, a1, b0, b1, 64, out);
        if (outcome != Outcome::tooLong)
            return outcome == Outcome::found;
        if (depth < 48) {
            outcome = splitAtUniqueTokens(a0, a1, b0, b1, out, depth);
            if (outcome == Outcome::hopeless)
                return false;
            if (outcome != Outcome::tooLong)
                return outcome == Outcome::found;
        }
        return myers(a0, a1, b0, b1, mostEdits_, out) == Outcome::found;
    }

    Outcome myers(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, qsizetype maxEdits, std::vector<Span> &out)
    {
        const qsizetype n = a1 - a0;
        const qsizetype m = b1 - b0;
        const qsizetype limit = std::min(maxEdits, n + m);
        if (std::abs(n - m) > limit)
            return Outcome::tooLong;
        const qsizetype off = limit + 1;
        std::vector<qsizetype> v(size_t(2 * limit + 3), 0);
        // The furthest points of each round, diagonals -d..d, for the way back.
        std::vector<qint32> trace;
        const auto traceAt = [&](qsizetype d, qsizetype k) { return qsizetype(trace[size_t(d * d + (k + d))]); };
        for (qsizetype d = 0; d <= limit; ++d) {
            if (!budget_.spend(2 * d + 1))
                return Outcome::outOfBudget;
            for (qsizetype k = -d; k <= d; k += 2) {
                qsizetype x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1]
                                                                                        : v[off + k - 1] + 1;
                qsizetype y = x - k;
                if (x <= n && y <= m) {
                    const qsizetype from = x;
                    while (x < n && y < m && a_[a0 + x] == b_[b0 + y]) {
                        ++x;
                        ++y;
                    }
                    if (!budget_.spend(x - from))
                        return Outcome::outOfBudget;
                }
                v[off + k] = x;
                if (x == n && y == m) {
                    backtrack(d, n, m, traceAt, a0, b0, out);
                    return Outcome::found;
                }
            }
            // Round d keeps diagonals -d..d: d*d entries come before it.
            trace.insert(trace.end(), v.begin() + (off - d), v.begin() + (off + d + 1));
        }
        return Outcome::tooLong;
    }

    template <class TraceAt>
    static void backtrack(qsizetype edits, qsizetype n, qsizetype m, TraceAt traceAt,
                          qsizetype a0, qsizetype b0, std::vector<Span> &out)
    {
        std::vector<std::array<qsizetype, 3>> snakes; // x, y, length; from the end
        qsizetype x = n, y = m;
        for (qsizetype d = edits; d > 0; --d) {
            const qsizetype k = x - y;
            const bool down = k == -d || (k != d && traceAt(d - 1, k - 1) < traceAt(d - 1, k + 1));
            const qsizetype prevK = down ? k + 1 : k - 1;
            const qsizetype prevX = traceAt(d - 1, prevK);
            const qsizetype prevY = prevX - prevK;
            const qsizetype startX = down ? prevX : prevX + 1;
            if (x > startX)
                snakes.push_back({startX, startX - k, x - startX});
            x = prevX;
            y = prevY;
        }
        if (x > 0)
            snakes.push_back({0, 0, x});
        qsizetype pa = 0, pb = 0;
        for (auto it = snakes.rbegin(); it != snakes.rend(); ++it) {
            const auto [sx, sy, len] = *it;
            if (sx > pa || sy > pb)
                append(out, {a0 + pa, a0 + sx, b0 + pb, b0 + sy});
            pa = sx + len;
            pb = sy + len;
        }
        if (pa < n || pb < m)
            append(out, {a0 + pa, a0 + n, b0 + pb, b0 + m});
    }

    Outcome splitAtUniqueTokens(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, std::vector<Span> &out, int depth)
    {
        if (!budget_.spend(2 * ((a1 - a0) + (b1 - b0))))
            return Outcome::outOfBudget;
        seen_.resize(size_t(tokens_));
        std::vector<int> touched;
        for (qsizetype i = a0; i < a1; ++i) {
            Seen &s = seen_[size_t(a_[i])];
            if (s.inA++ == 0)
                touched.push_back(a_[i]);
            s.atA = i;
        }
        for (qsizetype j = b0; j < b1; ++j) {
            Seen &s = seen_[size_t(b_[j])];
            if (s.inA == 0 && s.inB == 0)
                touched.push_back(b_[j]);
            ++s.inB;
            s.atB = j;
        }
        std::vector<std::pair<qsizetype, qsizetype>> pairs;
        // Each token one side has more of than the other takes an edit.
        qsizetype fewestEdits = 0;
        for (const int token : touched) {
            Seen &s = seen_[size_t(token)];
            if (s.inA == 1 && s.inB == 1)
                pairs.emplace_back(s.atA, s.atB);
            fewestEdits += std::abs(s.inA - s.inB);
            s = Seen();
        }
        // With nothing to cut at, Myers' search past the most edits looked for would only
        // spend the budget to fail.
        if (pairs.empty())
            return fewestEdits > mostEdits_ ? Outcome::hopeless : Outcome::tooLong;
        std::sort(pairs.begin(), pairs.end());
        // The longest run of them in the same order on both sides.
        std::vector<qsizetype> tails, tailIndex, previous(pairs.size(), -1);
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].second);
            const size_t pos = size_t(at - tails.begin());
            if (at == tails.end()) {
                tails.push_back(pairs[i].second);
                tailIndex.push_back(qsizetype(i));
            } else {
                *at = pairs[i].second;
                tailIndex[pos] = qsizetype(i);
            }
            previous[i] = pos > 0 ? tailIndex[pos - 1] : -1;
        }
        std::vector<std::pair<qsizetype, qsizetype>> anchors;
        std::vector<Span> parts;
        for (qsizetype i = tailIndex.back(); i >= 0; i = previous[size_t(i)])
            anchors.push_back(pairs[size_t(i)]);
        std::reverse(anchors.begin(), anchors.end());
        qsizetype pa = a0, pb = b0;
        for (const auto &[ia, ib] : anchors) {
            if (!range(pa, ia, pb, ib, parts, depth + 1))
                return budget_.exhausted() ? Outcome::outOfBudget : Outcome::tooLong;
            pa = ia + 1;
            pb = ib + 1;
        }
        if (!range(pa, a1, pb, b1, parts, depth + 1))
            return budget_.exhausted() ? Outcome::outOfBudget : Outcome::tooLong;
        for (const Span &s : parts)
            append(out, s);
        return Outcome::found;
    }

    struct Seen {
        int inA = 0;
        int inB = 0;
        qsizetype atA = 0;
        qsizetype atB = 0;
    };

    const std::vector<int> &a_;
    const std::vector<int> &b_;
    const qsizetype mostEdits_;
    Budget &budget_;
    const qsizetype tokens_;
    // Per token, how often and where last it occurs in the range being cut; all zero
    // between cuts.
    std::vector<Seen> seen_;
};

// ---- Changes of texts ----

// The part of base[b0, b1) and side[s0, s1) between their common start and end, both
// ends moved outwards to where tokens end in both texts.
template <class Boundary>
Change differingPart(QStringView base, qsizetype b0, qsizetype b1, QStringView side, qsizetype s0, qsizetype s1,
                     Boundary boundary)
{
    auto [prefix, suffix] = commonEnds(base.sliced(b0, b1 - b0), side.sliced(s0, s1 - s0));
    while (prefix > 0 && !(boundary(base, b0 + prefix) && boundary(side, s0 + prefix)))
        --prefix;
    while (suffix > 0 && !(boundary(base, b1 - suffix) && boundary(side, s1 - suffix)))
        --suffix;
    return {b0 + prefix, b1 - suffix, s0 + prefix, s1 - suffix};
}

// Numbers for tokens, equal tokens alike: an open-addressed table sized once for the
// most tokens it will see (a general hash map's rehashing and hash cost are most of a
// diff's time on a long page).
class TokenNumbers {
public:
    explicit TokenNumbers(size_t most)
    {
        size_t size = 16;
        while (size < 2 * most)
            size *= 2;
        slots_.assign(size, -1);
        mask_ = size - 1;
        tokens_.reserve(most);
    }

    int of(QStringView token)
    {
        quint32 hash = 2166136261u;
        for (const QChar c : token)
            hash = (hash ^ c.unicode()) * 16777619u;
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const int n = slots_[at];
            if (n < 0) {
                slots_[at] = int(tokens_.size());
                tokens_.push_back({token, hash});
                return slots_[at];
            }
            const auto &[seen, seenHash] = tokens_[size_t(n)];
            if (seenHash == hash && seen == token)
                return n;
        }
    }

    qsizetype count() const { return qsizetype(tokens_.size()); }

private:
    std::vector<int> slots_;
    size_t mask_ = 0;
    std::vector<std::pair<QStringView, quint32>> tokens_;
};

// The changes from base[b0, b1) to side[s0, s1) on the tokens `split` cuts them into, in
// characters; none when the budget ran out or the difference is too large. Cutting and
// numbering the tokens is paid for first, `quartersPerCharacter` / 4 units a character:
// a text too long for the budget is not even read.
template <class Split>
std::optional<Changes> tokenChanges(QStringView base, QStringView side, const Change &part, Split split,
                                    qsizetype quartersPerCharacter, qsizetype mostEdits, Budget &budget,
                                    bool blanksApart = false)
{
    if (!budget.spend(quartersPerCharacter * ((part.baseEnd - part.baseStart) + (part.sideEnd - part.sideStart)) / 4 + 1))
        return std::nullopt;
    std::vector<qsizetype> baseBounds, sideBounds;
    split(base, part.baseStart, part.baseEnd, baseBounds);
    split(side, part.sideStart, part.sideEnd, sideBounds);
    TokenNumbers numbers(baseBounds.size() + sideBounds.size());
    const auto intern = [&](QStringView t, const std::vector<qsizetype> &bounds) {
        std::vector<int> out(bounds.size() - 1);
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            out[i] = numbers.of(t.mid(bounds[i], bounds[i + 1] - bounds[i]));
        return out;
    };
    const std::vector<int> a = intern(base, baseBounds);
    const std::vector<int> b = intern(side, sideBounds);
    std::vector<Span> spans;
    if (!blanksApart) {
        if (!TokenDiff(a, b, numbers.count(), mostEdits, budget).run(spans))
            return std::nullopt;
        Changes changes;
        changes.reserve(spans.size());
        for (const Span &s : spans)
            changes.push_back({baseBounds[size_t(s.a0)], baseBounds[size_t(s.a1)], sideBounds[size_t(s.b0)],
                               sideBounds[size_t(s.b1)]});
        return changes;
    }
    // The spaces between words are left out of the diff: matched, they would outweigh a
    // word (three spaces kept by chance in place of one word and the spaces around it) and
    // tie words typed to places they were not typed at. What differs between two words
    // both keep, spaces included, is a change.
    const auto words = [](QStringView t, const std::vector<qsizetype> &bounds, const std::vector<int> &numbered,
                          std::vector<qsizetype> &at, std::vector<int> &kept) {
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            const QChar c = t[bounds[i]];
            if (c.isSpace() && c != u'\n' && c != u'\r')
                continue;
            at.push_back(qsizetype(i));
            kept.push_back(numbered[i]);
        }
    };
    std::vector<qsizetype> atA, atB;
    std::vector<int> wordsA, wordsB;
    words(base, baseBounds, a, atA, wordsA);
    words(side, sideBounds, b, atB, wordsB);
    if (!TokenDiff(wordsA, wordsB, numbers.count(), mostEdits, budget).run(spans))
        return std::nullopt;
    Changes changes;
    changes.reserve(spans.size());
    // Between the words kept before and after (token numbers; -1 and the count at the ends).
    const auto between = [&](qsizetype beforeA, qsizetype beforeB, qsizetype afterA, qsizetype afterB) {
        const qsizetype b0 = baseBounds[size_t(beforeA + 1)], b1 = baseBounds[size_t(afterA)];
        const qsizetype s0 = sideBounds[size_t(beforeB + 1)], s1 = sideBounds[size_t(afterB)];
        if (b1 - b0 == s1 - s0 && base.sliced(b0, b1 - b0) == side.sliced(s0, s1 - s0))
            return;
        const Change c = differingPart(base, b0, b1, side, s0, s1, isWordBoundary);
        if (c.baseStart < c.baseEnd || c.sideStart < c.sideEnd)
            changes.push_back(c);
    };
    qsizetype x = 0, y = 0, beforeA = -1, beforeB = -1;
    size_t k = 0;
    const qsizetype endA = qsizetype(wordsA.size()), endB = qsizetype(wordsB.size());
    while (x < endA || y < endB) {
        if (k < spans.size() && spans[k].a0 == x && spans[k].b0 == y) {
            x = spans[k].a1;
            y = spans[k].b1;
            ++k;
            continue;
        }
        if (x == endA || y == endB)
            break;
        between(beforeA, beforeB, atA[size_t(x)], atB[size_t(y)]);
        beforeA = atA[size_t(x++)];
        beforeB = atB[size_t(y++)];
    }
    between(beforeA, beforeB, qsizetype(baseBounds.size()) - 1, qsizetype(sideBounds.size()) - 1);
    budget.spend(qsizetype(a.size() + b.size()));
    return changes;
}

// Where a side typed over a passage, a space, a line break, a mark like "。" or a blank
// line kept between two of its insertions is taken for chance, not for what it kept: the
// two are one change, so that the run it typed stays whole. `overDeletions`: so are
// deletions between the two with only such text kept around them (a run typed over a
// passage whose spaces and marks the diff matched to the run's own). Words kept stay kept,
// and so does anything kept beside a change that only deletes and has no typed text on
// both sides of it.
Changes joinedOverChance(QStringView base, Changes changes, qsizetype most, bool lines, bool overDeletions)
{
    const auto chance = [&](qsizetype from, qsizetype to) {
        if (to - from > most)
            return false;
        for (qsizetype k = from; k < to; ++k) {
            const QChar c = base[k];
            if (lines ? !c.isSpace()
                      : (c.isLetterOrNumber() || c.isMark() || c.isHighSurrogate() || c.isLowSurrogate()))
                return false;
        }
        return true;
    };
    const auto types = [](const Change &c) { return c.sideEnd > c.sideStart; };
    Changes joined;
    for (const Change &c : changes) {
        // The last change that typed, reached from `c` over chance text and deletions only.
        size_t from = joined.size();
        qsizetype keptFrom = c.baseStart;
        while (types(c) && from > 0 && chance(joined[from - 1].baseEnd, keptFrom)) {
            --from;
            if (types(joined[from]) || !overDeletions)
                break;
            keptFrom = joined[from].baseStart;
        }
        if (from < joined.size() && types(joined[from])) {
            joined[from].baseEnd = c.baseEnd;
            joined[from].sideEnd = c.sideEnd;
            joined[from].joined = true;
            joined.resize(from + 1);
        } else {
            joined.push_back(c);
        }
    }
    return joined;
}

// How far runs of one side are joined over what the diff matched by chance: for the
// merge, wide (a run the other side's edits must not cut); for comparing texts, narrow.
enum class Joins { narrow, wide };

std::optional<Changes> wordChanges(QStringView base, QStringView side, const Change &within, Budget &budget,
                                   Joins joins)
{
    const Change part = differingPart(base, within.baseStart, within.baseEnd, side, within.sideStart, within.sideEnd,
                                      isWordBoundary);
    if (part.baseStart == part.baseEnd && part.sideStart == part.sideEnd)
        return Changes();
    if (part.baseStart == part.baseEnd || part.sideStart == part.sideEnd)
        return Changes{part};
    std::optional<Changes> words = tokenChanges(base, side, part, splitWords, wordQuarters, 2000, budget, true);
    if (!words)
        return words;
    // A run typed before words equal to its own first ones is taken as typed after them
    // (as the common start of two texts places it): "late. We left." and "late. We
    // stayed." are typed at one place, not one before the "." and one after it.
    for (size_t i = 0; i < words->size(); ++i) {
        Change &c = (*words)[i];
        if (!c.insertsOnly())
            continue;
        const qsizetype limit = i + 1 < words->size() ? (*words)[i + 1].baseStart : within.baseEnd;
        while (c.baseStart < limit && c.sideStart < c.sideEnd) {
            const qsizetype length = wordEnd(base, c.baseStart, limit) - c.baseStart;
            if (wordEnd(side, c.sideStart, c.sideEnd) - c.sideStart != length ||
                base.mid(c.baseStart, length) != side.mid(c.sideStart, length))
                break;
            c = {c.baseStart + length, c.baseEnd + length, c.sideStart + length, c.sideEnd + length};
        }
    }
    // For the merge, up to 8 characters kept by chance: the blank lines and marks of a run
    // ("\r\n\r\n", "。\r\n").
    const bool wide = joins == Joins::wide;
    return joinedOverChance(base, std::move(*words), wide ? 8 : 3, false, wide);
}

// The changes of base[part) to side[part), line i of one to line i of the other, by words;
// none where the two have not as many lines or the lines so paired differ in more than half
// of their text (lines moved, not edited).
std::optional<Changes> lineByLine(QStringView base, QStringView side, const Change &part, Budget &budget, Joins joins)
{
    std::vector<qsizetype> baseLines, sideLines;
    splitLines(base, part.baseStart, part.baseEnd, baseLines);
    splitLines(side, part.sideStart, part.sideEnd, sideLines);
    if (baseLines.size() != sideLines.size() || !budget.spend(qsizetype(baseLines.size())))
        return std::nullopt;
    const qsizetype most = ((part.baseEnd - part.baseStart) + (part.sideEnd - part.sideStart)) / 2;
    qsizetype differing = 0;
    Changes out;
    for (size_t i = 0; i + 1 < baseLines.size(); ++i) {
        const Change line{baseLines[i], baseLines[i + 1], sideLines[i], sideLines[i + 1]};
        const std::optional<Changes> words = wordChanges(base, side, line, budget, joins);
        if (!words)
            return std::nullopt;
        for (const Change &c : *words)
            differing += (c.baseEnd - c.baseStart) + (c.sideEnd - c.sideStart);
        if (differing > most)
            return std::nullopt;
        out.insert(out.end(), words->begin(), words->end());
    }
    return out;
}

// The changes from base to side by lines; by words where the lines cannot be diffed
// within the budget (a long text of few lines).
std::optional<Changes> lineChanges(QStringView base, QStringView side, Budget &budget, Joins joins,
                                   bool *byWords = nullptr)
{
    const Change part = differingPart(base, 0, base.size(), side, 0, side.size(), isLineBoundary);
    if (part.baseStart == part.baseEnd && part.sideStart == part.sideEnd)
        return Changes();
    if (part.baseStart == part.baseEnd || part.sideStart == part.sideEnd)
        return Changes{part};
    // Lines that cannot be diffed with few edits go to words, which can: line by line
    // where both have as many lines (every line edited in place), else as a whole.
    std::optional<Changes> lines = tokenChanges(base, side, part, splitLines, lineQuarters, 100, budget);
    if (!lines && !budget.exhausted()) {
        if (byWords)
            *byWords = true;
        std::optional<Changes> paired = lineByLine(base, side, part, budget, joins);
        if (paired || budget.exhausted())
            return paired;
        return wordChanges(base, side, part, budget, joins);
    }
    if (lines)
        lines = joinedOverChance(base, std::move(*lines), 4, true, joins == Joins::wide);
    return lines;
}

// A word-level change made smaller by the characters its two texts share at their start
// and end: always, or only where it then only inserts or only deletes (a word typed into
// another stays one insertion; a word replaced by another stays replaced whole).
Change trimmed(QStringView base, QStringView side, Change c, bool always)
{
    auto [prefix, suffix] = commonEnds(base.sliced(c.baseStart, c.baseEnd - c.baseStart),
                                       side.sliced(c.sideStart, c.sideEnd - c.sideStart));
    // Never inside a surrogate pair or a "\r\n".
    const auto splits = [](QStringView t, qsizetype p) {
        return p > 0 && p < t.size() &&
               ((t[p - 1].isHighSurrogate() && t[p].isLowSurrogate()) || (t[p - 1] == u'\r' && t[p] == u'\n'));
    };
    while (prefix > 0 && (splits(base, c.baseStart + prefix) || splits(side, c.sideStart + prefix)))
        --prefix;
    while (suffix > 0 && (splits(base, c.baseEnd - suffix) || splits(side, c.sideEnd - suffix)))
        --suffix;
    const bool pure = c.baseEnd - c.baseStart == prefix + suffix || c.sideEnd - c.sideStart == prefix + suffix;
    if (!always && !pure) {
        // Characters shared up to where a word ends in either text are taken off too: a
        // word cut by what was typed into it.
        const auto endsWord = [&](qsizetype inBase, qsizetype inSide) {
            return isWordBoundary(base, inBase) || isWordBoundary(side, inSide);
        };
        if (!endsWord(c.baseStart + prefix, c.sideStart + prefix))
            prefix = 0;
        if (!endsWord(c.baseEnd - suffix, c.sideEnd - suffix))
            suffix = 0;
    }
    return {c.baseStart + prefix, c.baseEnd - suffix, c.sideStart + prefix, c.sideEnd - suffix, c.joined};
}

// How far a passage only deleted (changes[i] of `text`) can move back and on, where equal
// characters around it let it lie at several places, without reaching its neighbours.
struct Room {
    qsizetype back = 0;
    qsizetype on = 0;
};

Room roomToSlide(QStringView text, const Changes &changes, size_t i)
{
    const Change &c = changes[i];
    const qsizetype floor = i > 0 ? changes[i - 1].baseEnd : 0;
    const qsizetype limit = i + 1 < changes.size() ? changes[i + 1].baseStart : text.size();
    Room room;
    while (c.baseStart - room.back > floor && text[c.baseStart - room.back - 1] == text[c.baseEnd - room.back - 1])
        ++room.back;
    while (c.baseEnd + room.on < limit && text[c.baseStart + room.on] == text[c.baseEnd + room.on])
        ++room.on;
    return room;
}

// How far a passage only deleted (changes[i], which the slide below would move `chosen`
// places on) is best moved, where equal characters around it let it lie at several
// places: to the place with words ending at both its ends that shares the most letters
// with what the other side deleted or typed over. Both sides took one of two equal words
// out, one with the space before it and one with the space after, or one typed over one of
// them: the same word goes, not both. `chosen` where no place shares more, or where the
// other side typed between two characters among those places.
qsizetype shiftOntoOthersDeletion(QStringView base, const Changes &changes, size_t i, const Changes &other,
                                  qsizetype chosen, Budget &budget)
{
    const Change &c = changes[i];
    const qsizetype length = c.baseEnd - c.baseStart;
    const Room room = roomToSlide(base, changes, i);
    const qsizetype left = room.back, right = room.on;
    budget.spend(left + right + 1);
    // The other side's changes among those places; a few places of a few words are weighed.
    const qsizetype from = c.baseStart - left, to = c.baseEnd + right;
    if ((left + right + 1) * (to - from) > 65536)
        return chosen;
    auto first = std::lower_bound(other.begin(), other.end(), from,
                                  [](const Change &o, qsizetype at) { return o.baseEnd < at; });
    auto last = first;
    bool deletes = false;
    for (; last != other.end() && last->baseStart <= to; ++last) {
        if (last->sideEnd > last->sideStart && last->baseStart == last->baseEnd)
            return chosen;
        deletes = deletes || last->baseEnd > from;
    }
    // Weighing a place reads a few characters: some eight to a unit of work.
    if (!deletes || !budget.spend((left + right + 1) * (to - from) / 8 + 1))
        return chosen;
    // Letters both take out (spaces and marks left out: which of two goes is all one).
    const auto shared = [&](qsizetype shift) {
        qsizetype letters = 0;
        for (auto k = first; k != last; ++k)
            for (qsizetype p = std::max(k->baseStart, c.baseStart + shift), e = std::min(k->baseEnd, c.baseEnd + shift);
                 p < e; ++p)
                letters += base[p].isLetterOrNumber() ? 1 : 0;
        return letters;
    };
    qsizetype best = chosen, most = shared(chosen);
    for (qsizetype shift = -left; shift <= right; ++shift) {
        if (!isWordBoundary(base, c.baseStart + shift) || !isWordBoundary(base, c.baseStart + shift + length))
            continue;
        if (const qsizetype here = shared(shift); here > most) {
            most = here;
            best = shift;
        }
    }
    return best;
}

// Each passage only deleted, moved as far on as the text after it repeats it and words end
// at both its ends: of two equal words, the second was deleted. Two diffs then place a
// deletion of one of two equal words (both sides took a doubled word out) at one place,
// however each found it. Never past the next change, and not at all where the other side
// typed inside the passage or at its ends (`other`): what it typed stays beside the text it
// was typed beside. Where the other side deleted there, the passage lies where it takes
// out most of the same letters (shiftOntoOthersDeletion).
void slideDeletions(QStringView base, Changes &changes, Budget &budget, const Changes *other = nullptr)
{
    for (size_t i = 0; i < changes.size(); ++i) {
        Change &c = changes[i];
        if (c.baseStart == c.baseEnd || c.sideStart != c.sideEnd)
            continue;
        const qsizetype step = roomToSlide(base, changes, i).on;
        qsizetype best = 0;
        for (qsizetype k = 1; k <= step; ++k)
            if (isWordBoundary(base, c.baseStart + k) && isWordBoundary(base, c.baseEnd + k))
                best = k;
        budget.spend(step + 1);
        bool typedBeside = false;
        if (other) {
            const auto it = std::lower_bound(other->begin(), other->end(), c.baseStart,
                                             [](const Change &o, qsizetype at) { return o.baseStart < at; });
            for (auto k = it; k != other->end() && k->baseStart <= c.baseEnd + best; ++k)
                typedBeside = typedBeside || k->sideEnd > k->sideStart;
        }
        if (typedBeside)
            best = 0;
        // Onto what the other side took out, also where it typed over it.
        if (other)
            best = shiftOntoOthersDeletion(base, changes, i, *other, best, budget);
        c.baseStart += best;
        c.baseEnd += best;
        c.sideStart += best;
        c.sideEnd += best;
    }
}

bool hasWord(QStringView run);

bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u3002' || c == u'\uff01' || c == u'\uff1f' ||
           c == u'\uff0e' || c == u'\u2026';
}

// The other side's change that deletes base[at] (only deletes, or also types), if any.
const Change *deletionOver(const Changes &other, qsizetype at)
{
    const auto it = std::upper_bound(other.begin(), other.end(), at,
                                     [](qsizetype p, const Change &c) { return p < c.baseEnd; });
    return it != other.end() && it->baseStart <= at ? &*it : nullptr;
}

// Where the marks that end a sentence begin to take a passage this side typed (`c`, with a
// word in it and no such mark at its end) as theirs: the diff reads a sentence typed before
// a "。" as typed in front of the base's, and the other side's deletion of that mark (with
// the sentence it ended) would take the new sentence's end. Up to two marks right after the
// passage, which this side kept (its next change begins at `after`) and the other side only
// deleted, as it deleted the text the passage was typed in; `c.baseEnd` where there are none.
qsizetype endOfItsSentence(QStringView base, QStringView side, const Change &c, const Changes &other, qsizetype after)
{
    if (c.sideEnd == c.sideStart || isSentenceEnd(side[c.sideEnd - 1]) ||
        !hasWord(side.sliced(c.sideStart, c.sideEnd - c.sideStart)))
        return c.baseEnd;
    // Only a passage that begins a sentence or a line of its own, or one typed inside a
    // passage the other side deleted: a mark taken out alone (two sentences made one) after
    // words added to the end of a sentence stays out.
    const QChar first = side[c.sideStart];
    const bool ownSentence = first == u'\n' || first == u'\r' || c.sideStart == 0 ||
                             isSentenceEnd(side[c.sideStart - 1]) || side[c.sideStart - 1] == u'\n';
    // The character before a passage only typed, or the first one a passage typed over.
    const qsizetype inside = c.insertsOnly() ? c.baseStart - 1 : c.baseStart;
    const Change *around = inside >= 0 ? deletionOver(other, inside) : nullptr;
    if (!ownSentence && (!around || around->sideStart != around->sideEnd))
        return c.baseEnd;
    qsizetype to = c.baseEnd;
    while (to < after && to - c.baseEnd < 2 && isSentenceEnd(base[to])) {
        const Change *deletion = deletionOver(other, to);
        if (!deletion || deletion->sideStart != deletion->sideEnd)
            break;
        ++to;
    }
    return to;
}

// Each passage one side typed inside a passage the other side only deleted, moved over
// spaces to an end of that passage where its own text repeats them: "softly " typed after
// the space of " no", which the other side deleted, is " softly" typed before it, and the
// space between the words stays. A sentence typed before the marks that end a sentence
// the other side deleted takes them as its own end.
void slideOutOfDeletions(QStringView base, QStringView side, Changes &mine, const Changes &other, Budget &budget)
{
    for (size_t i = 0; i < mine.size(); ++i) {
        Change &c = mine[i];
        const qsizetype after = i + 1 < mine.size() ? mine[i + 1].baseStart : base.size();
        if (const qsizetype to = endOfItsSentence(base, side, c, other, after); to > c.baseEnd) {
            c.sideEnd += to - c.baseEnd;
            c.baseEnd = to;
            continue;
        }
        if (!c.insertsOnly() || c.sideStart == c.sideEnd || c.baseStart == 0)
            continue;
        // Strictly inside: the deletion takes the character before the passage too.
        const Change *deletion = deletionOver(other, c.baseStart - 1);
        if (!deletion || deletion->baseEnd <= c.baseStart || deletion->sideStart != deletion->sideEnd)
            continue;
        const qsizetype before = i > 0 ? mine[i - 1].baseEnd : 0;
        const qsizetype length = c.sideEnd - c.sideStart;
        const auto blank = [](QChar ch) { return ch == u' ' || ch == u'\t' || ch == QChar(0x3000); };
        qsizetype left = 0;
        while (c.baseStart - left > deletion->baseStart && c.baseStart - left > before && left < length &&
               blank(base[c.baseStart - left - 1]) && side[c.sideEnd - left - 1] == base[c.baseStart - left - 1])
            ++left;
        qsizetype right = 0;
        while (c.baseStart + right < deletion->baseEnd && c.baseStart + right < after && right < length &&
               blank(base[c.baseStart + right]) && side[c.sideStart + right] == base[c.baseStart + right])
            ++right;
        budget.spend(left + right + 1);
        qsizetype step = 0;
        if (c.baseStart - left == deletion->baseStart)
            step = -left;
        else if (c.baseStart + right == deletion->baseEnd)
            step = right;
        c.baseStart += step;
        c.baseEnd += step;
        c.sideStart += step;
        c.sideEnd += step;
    }
}

// Where both sides changed the start of a line and one of them only typed whole lines
// there (its text ends with the line break before that place), that one is taken as typed
// before the line break: its lines stay lines of their own, before the other's line, not
// glued to the front of it or cutting a word the other typed over from its line.
void separateLinesTypedAtOnePlace(QStringView base, QStringView ours, QStringView theirs, Changes &o, Changes &t)
{
    size_t i = 0, j = 0;
    while (i < o.size() && j < t.size()) {
        if (o[i].baseStart < t[j].baseStart) {
            ++i;
            continue;
        }
        if (t[j].baseStart < o[i].baseStart) {
            ++j;
            continue;
        }
        Change &a = o[i];
        Change &b = t[j];
        const qsizetype at = a.baseStart;
        const auto lineBreakBefore = [&]() -> qsizetype {
            if (at >= 2 && base[at - 2] == u'\r' && base[at - 1] == u'\n')
                return 2;
            return at >= 1 && (base[at - 1] == u'\n' || base[at - 1] == u'\r') ? 1 : 0;
        };
        const qsizetype length = lineBreakBefore();
        const auto endsWithIt = [&](QStringView side, const Change &c) {
            return c.sideEnd - c.sideStart > length &&
                   side.sliced(c.sideEnd - length, length) == base.sliced(at - length, length);
        };
        const qsizetype keptFrom = std::max(i > 0 ? o[i - 1].baseEnd : 0, j > 0 ? t[j - 1].baseEnd : 0);
        if ((a.insertsOnly() || b.insertsOnly()) && length > 0 && at - length >= keptFrom) {
            const bool oursLines = a.insertsOnly() && endsWithIt(ours, a);
            const bool theirsLines = b.insertsOnly() && endsWithIt(theirs, b);
            if (oursLines != theirsLines) {
                Change &c = oursLines ? a : b;
                c.baseStart -= length;
                c.baseEnd -= length;
                c.sideStart -= length;
                c.sideEnd -= length;
            }
        }
        ++i;
        ++j;
    }
}

// Changes of `from` to `to` by words, trimmed: the changes of lines diffed again by words
// (unless the lines were diffed by words already); none when the budget ran out.
std::optional<Changes> fineChanges(QStringView from, QStringView to, Budget &budget)
{
    bool byWords = false;
    const std::optional<Changes> coarse = lineChanges(from, to, budget, Joins::narrow, &byWords);
    if (!coarse)
        return std::nullopt;
    Changes out;
    const auto add = [&](const Change &w) {
        const Change t = trimmed(from, to, w, false);
        if (t.baseStart != t.baseEnd || t.sideStart != t.sideEnd)
            out.push_back(t);
    };
    for (const Change &c : *coarse) {
        if (byWords) {
            add(c);
            continue;
        }
        const std::optional<Changes> words = wordChanges(from, to, c, budget, Joins::narrow);
        if (!words)
            return std::nullopt;
        std::for_each(words->begin(), words->end(), add);
    }
    return out;
}

// A change whose new text is its old one with characters taken out (a space deleted
// between two words, which the words see as one new word) as the deletions it is, added
// to `out`; false, and nothing added, where it typed anything. Of equal characters the
// first is kept.
bool addDeletionsOf(QStringView base, QStringView side, const Change &c, Changes &out)
{
    if (c.insertsOnly() || c.sideEnd == c.sideStart || c.sideEnd - c.sideStart >= c.baseEnd - c.baseStart)
        return false;
    Changes deletions;
    qsizetype b = c.baseStart;
    qsizetype s = c.sideStart;
    while (s < c.sideEnd) {
        int width = 0;
        const char32_t wanted = codePointAt(side, s, width);
        const qsizetype from = b;
        int baseWidth = 0;
        while (b < c.baseEnd && codePointAt(base, b, baseWidth) != wanted)
            b += baseWidth;
        if (b == c.baseEnd)
            return false;
        if (b > from)
            deletions.push_back({from, b, s, s});
        b += baseWidth;
        s += width;
    }
    if (b < c.baseEnd)
        deletions.push_back({b, c.baseEnd, s, s});
    out.insert(out.end(), deletions.begin(), deletions.end());
    return true;
}

// ---- The merge ----

// A stretch of the base [first, second) where both sides changed overlapping lines.
using Regions = std::vector<std::pair<qsizetype, qsizetype>>;

// Replaces, where both sides changed overlapping lines (or typed at one place), each
// side's changes of those lines by their changes word by word; `regions` gets those lines.
// Changes that touch count as overlapping (a line typed after a line the other side
// rewrote may be typed where that side's rewrite ends), and so do changes a few blank
// characters apart: the line diff may have matched a side's typed line break to a blank
// line of the base, and read the line before it as deleted and typed again below.
bool refineWhereBothChanged(QStringView base, QStringView ours, QStringView theirs, Changes &o, Changes &t,
                            Regions &regions, Budget &budget)
{
    Changes outO, outT;
    size_t i = 0, j = 0;
    qsizetype shiftO = 0, shiftT = 0;
    while (i < o.size() || j < t.size()) {
        const bool oursFirst = j == t.size() || (i < o.size() && o[i].baseStart <= t[j].baseStart);
        const qsizetype start = oursFirst ? o[i].baseStart : t[j].baseStart;
        qsizetype end = start;
        // Whether one of the group's changes inserts at its end: a change of the other side
        // that starts there is typed at the same place.
        bool insertsAtEnd = false;
        size_t ei = i, ej = j;
        qsizetype groupShiftO = 0, groupShiftT = 0;
        const auto blankBetween = [&](qsizetype from, qsizetype to) {
            if (to - from > 4)
                return false;
            for (qsizetype k = from; k < to; ++k)
                if (!base[k].isSpace())
                    return false;
            return true;
        };
        // Lines a side deleted, one line it kept, lines it typed (or the other way round): the
        // line diff may have kept that line by chance, from another place, and read the lines
        // the side edited as deleted and typed again.
        const auto oneLineBetween = [&](qsizetype from, qsizetype to) {
            if (to - from > 200 || !budget.spend(to - from))
                return false;
            for (qsizetype k = from; k + 1 < to; ++k)
                if (base[k] == u'\n')
                    return false;
            return true;
        };
        const auto movedBy = [&](const Change &c, const Change *last) {
            return last && last->baseEnd == end &&
                   ((last->sideStart == last->sideEnd && c.insertsOnly()) ||
                    (last->insertsOnly() && c.sideStart == c.sideEnd)) &&
                   oneLineBetween(end, c.baseStart);
        };
        // Whether a change left more lines than it took: it may have typed a whole line at
        // its start or its end, where a change of the other side that touches it begins or
        // ends, and the two are then typed at one place.
        const auto addsLines = [&](const Change &c, QStringView side) {
            if (!budget.spend(c.baseEnd - c.baseStart + c.sideEnd - c.sideStart))
                return false;
            return side.sliced(c.sideStart, c.sideEnd - c.sideStart).count(u'\n') >
                   base.sliced(c.baseStart, c.baseEnd - c.baseStart).count(u'\n');
        };
        bool addsLinesAtEnd = false;
        const auto joins = [&](const Change &c, const Change *last, QStringView side) {
            return c.baseStart < end ||
                   (c.baseStart == end && (insertsAtEnd || c.insertsOnly() || addsLinesAtEnd || addsLines(c, side))) ||
                   (c.baseStart > end && (blankBetween(end, c.baseStart) || movedBy(c, last)));
        };
        const auto add = [&](const Change &c, QStringView side) {
            if (c.baseEnd > end) {
                end = c.baseEnd;
                insertsAtEnd = c.insertsOnly();
                addsLinesAtEnd = addsLines(c, side);
            } else if (c.insertsOnly() && c.baseEnd == end) {
                insertsAtEnd = true;
            }
        };
        if (oursFirst) {
            add(o[ei], ours);
            groupShiftO += o[ei++].shift();
        } else {
            add(t[ej], theirs);
            groupShiftT += t[ej++].shift();
        }
        for (;;) {
            if (ei < o.size() && joins(o[ei], ei > i ? &o[ei - 1] : nullptr, ours)) {
                add(o[ei], ours);
                groupShiftO += o[ei++].shift();
            } else if (ej < t.size() && joins(t[ej], ej > j ? &t[ej - 1] : nullptr, theirs)) {
                add(t[ej], theirs);
                groupShiftT += t[ej++].shift();
            } else {
                break;
            }
        }
        if (ei > i && ej > j) {
            const Change oursPart{start, end, start + shiftO, end + shiftO + groupShiftO};
            const Change theirsPart{start, end, start + shiftT, end + shiftT + groupShiftT};
            const std::optional<Changes> wo = wordChanges(base, ours, oursPart, budget, Joins::wide);
            const std::optional<Changes> wt = wo ? wordChanges(base, theirs, theirsPart, budget, Joins::wide) : std::nullopt;
            if (!wo || !wt)
                return false;
            regions.emplace_back(start, end);
            for (const Change &c : *wo)
                if (const Change fine = trimmed(base, ours, c, false); !addDeletionsOf(base, ours, fine, outO))
                    outO.push_back(fine);
            for (const Change &c : *wt)
                if (const Change fine = trimmed(base, theirs, c, false); !addDeletionsOf(base, theirs, fine, outT))
                    outT.push_back(fine);
        } else {
            outO.insert(outO.end(), o.begin() + qsizetype(i), o.begin() + qsizetype(ei));
            outT.insert(outT.end(), t.begin() + qsizetype(j), t.begin() + qsizetype(ej));
        }
        shiftO += groupShiftO;
        shiftT += groupShiftT;
        i = ei;
        j = ej;
    }
    o = std::move(outO);
    t = std::move(outT);
    return true;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() && !isIdeographic(c.unicode());
}

// Whether `whole` begins or ends with all of `part`, or is `part` with a run typed inside
// it, cut from the rest where a word ends.
bool holdsAtAnEnd(QStringView whole, QStringView part)
{
    if (part.size() > whole.size())
        return false;
    // A cut between two blanks cuts no word.
    const auto cutsNoWord = [&](qsizetype at) {
        return isWordBoundary(whole, at) || (whole[at - 1].isSpace() && whole[at].isSpace());
    };
    if ((whole.startsWith(part) && cutsNoWord(part.size())) ||
        (whole.endsWith(part) && cutsNoWord(whole.size() - part.size())))
        return true;
    const auto [prefix, suffix] = commonEnds(whole, part);
    if (prefix == 0 || prefix + suffix < part.size())
        return false;
    // Where `part` is cut: as far into it as both ends allow, at a word's end in both texts.
    for (qsizetype cut = std::max<qsizetype>(1, part.size() - suffix); cut <= std::min(prefix, part.size() - 1);
         ++cut) {
        const qsizetype resumes = whole.size() - (part.size() - cut);
        if (isWordBoundary(whole, cut) && isWordBoundary(whole, resumes) && isWordBoundary(part, cut))
            return true;
    }
    return false;
}

// A run without the spaces and sentence marks ("。", ".", ",") at its ends.
QStringView withoutLooseEnds(QStringView run)
{
    const auto loose = [](QChar c) { return c.isSpace() || c.category() == QChar::Punctuation_Other; };
    qsizetype from = 0, to = run.size();
    while (from < to && loose(run[from]))
        ++from;
    while (to > from && loose(run[to - 1]))
        --to;
    return run.mid(from, to - from);
}

// Whether a run has a letter or digit in it: a lone space, mark or line break is kept
// wherever it stands.
bool hasWord(QStringView run)
{
    return std::any_of(run.begin(), run.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// How much of the start of `run` the end of `before` holds: the longest such overlap of
// at least a few characters with a word in it, cut where words end in both; 0 if none.
// Linear in the run's length (the borders of a prefix function).
qsizetype overlapAtStart(QStringView before, QStringView run)
{
    constexpr qsizetype least = 8;
    if (run.size() < least || before.size() < least)
        return 0;
    std::vector<qsizetype> border(size_t(run.size()), 0);
    for (qsizetype i = 1, k = 0; i < run.size(); ++i) {
        while (k > 0 && run[i] != run[k])
            k = border[size_t(k - 1)];
        if (run[i] == run[k])
            ++k;
        border[size_t(i)] = k;
    }
    qsizetype matched = 0;
    for (qsizetype i = std::max<qsizetype>(0, before.size() - run.size()); i < before.size(); ++i) {
        while (matched > 0 && (matched == run.size() || before[i] != run[matched]))
            matched = border[size_t(matched - 1)];
        if (before[i] == run[matched])
            ++matched;
    }
    for (; matched >= least; matched = border[size_t(matched - 1)]) {
        if (isWordBoundary(run, matched) && isWordBoundary(before, before.size() - matched) &&
            hasWord(run.first(matched)))
            return matched;
    }
    return 0;
}

// The merged text as it is written, and which of its characters each side typed: a run
// whose start the other side's text just written already holds (that side merged this
// one's run in and the two diffs placed it apart) is written from where that ends.
class MergedText {
public:
    enum Side { ours, theirs };

    explicit MergedText(qsizetype capacity) { text_.reserve(capacity); }

    void kept(QStringView base) { text_ += base; }

    QChar last() const { return text_.isEmpty() ? QChar() : text_.back(); }
    qsizetype size() const { return text_.size(); }

    void typed(Side side, QStringView run)
    {
        if (run.isEmpty())
            return;
        const qsizetype skip = heldByOther(side, run);
        if (skip < run.size())
            typed_[side].emplace_back(text_.size(), text_.size() + run.size() - skip);
        text_ += run.sliced(skip);
    }

    QString take() { return std::move(text_); }

private:
    // The overlap of the run's start with the written text, where it starts inside the
    // other side's typed text and most of it is that text.
    qsizetype heldByOther(Side side, QStringView run) const
    {
        const qsizetype overlap = overlapAtStart(text_, run);
        if (overlap == 0)
            return 0;
        const qsizetype from = text_.size() - overlap;
        qsizetype byOther = 0;
        bool startsInOther = false;
        const auto &other = typed_[1 - side];
        for (auto it = other.rbegin(); it != other.rend() && it->second > from; ++it) {
            byOther += it->second - std::max(it->first, from);
            startsInOther = startsInOther || it->first <= from;
        }
        return startsInOther && 2 * byOther > overlap ? overlap : 0;
    }

    QString text_;
    std::array<std::vector<std::pair<qsizetype, qsizetype>>, 2> typed_;
};

// What both sides typed at one place: ours, then theirs (theirs first with
// `theirsFirst`). A run one side's text already holds at its start or end (the other side
// merged it in before typing on) is written once, and so are the whole lines with words
// both begin or end with (a line break or blank line each begins with is each one's own),
// and a run one begins with and the other ends with.
void appendBoth(MergedText &out, QStringView ours, QStringView theirs, bool &clean, bool theirsFirst = false)
{
    if (ours.isEmpty() || holdsAtAnEnd(theirs, ours)) {
        out.typed(MergedText::theirs, theirs);
        return;
    }
    if (theirs.isEmpty() || holdsAtAnEnd(ours, theirs)) {
        out.typed(MergedText::ours, ours);
        return;
    }
    if (const qsizetype shared = overlapAtStart(ours, theirs)) {
        out.typed(MergedText::ours, ours);
        out.typed(MergedText::theirs, theirs.sliced(shared));
        return;
    }
    if (const qsizetype shared = overlapAtStart(theirs, ours)) {
        out.typed(MergedText::theirs, theirs);
        out.typed(MergedText::ours, ours.sliced(shared));
        return;
    }
    clean = false;
    if (theirsFirst) {
        out.typed(MergedText::theirs, theirs);
        if (isWordCharacter(theirs.back()) && isWordCharacter(ours.front()))
            out.kept(u" ");
        out.typed(MergedText::ours, ours);
        return;
    }
    qsizetype prefix = 0;
    for (;;) {
        const qsizetype end = ours.indexOf(u'\n', prefix);
        if (end < 0 || ours.mid(prefix, end + 1 - prefix) != theirs.mid(prefix, end + 1 - prefix) ||
            !hasWord(ours.mid(prefix, end + 1 - prefix)))
            break;
        prefix = end + 1;
    }
    qsizetype suffix = 0;
    for (;;) {
        const qsizetype oursEnd = ours.size() - suffix;
        const qsizetype theirsEnd = theirs.size() - suffix;
        if (oursEnd - 2 < prefix || theirsEnd - 2 < prefix)
            break;
        const qsizetype oursLine = ours.lastIndexOf(u'\n', oursEnd - 2) + 1;
        const qsizetype theirsLine = theirs.lastIndexOf(u'\n', theirsEnd - 2) + 1;
        if (oursLine == 0 || theirsLine == 0 || oursLine < prefix || theirsLine < prefix ||
            ours.mid(oursLine, oursEnd - oursLine) != theirs.mid(theirsLine, theirsEnd - theirsLine) ||
            !hasWord(ours.mid(oursLine, oursEnd - oursLine)))
            break;
        suffix += oursEnd - oursLine;
    }
    const QStringView oursOwn = ours.mid(0, ours.size() - suffix);
    const QStringView theirsOwn = theirs.mid(prefix, theirs.size() - prefix - suffix);
    out.typed(MergedText::ours, oursOwn);
    // Two words stay two words.
    if (!oursOwn.isEmpty() && !theirsOwn.isEmpty() && isWordCharacter(oursOwn.back()) &&
        isWordCharacter(theirsOwn.front()))
        out.kept(u" ");
    out.typed(MergedText::theirs, theirsOwn);
    out.typed(MergedText::ours, ours.mid(ours.size() - suffix));
}

// Whether two stretches of the base lie in one line: they overlap, or no line break
// stands between them.
bool inOneLine(QStringView base, qsizetype aStart, qsizetype aEnd, qsizetype bStart, qsizetype bEnd, Budget &budget)
{
    const qsizetype from = std::min(aEnd, bEnd), to = std::max(aStart, bStart);
    if (from >= to)
        return true;
    const qsizetype lineBreak = base.indexOf(u'\n', from);
    budget.spend((lineBreak < 0 ? base.size() : std::min(lineBreak, to)) - from + 1);
    return lineBreak < 0 || lineBreak >= to;
}

// Whether `whole` holds all of `part` between two places where words end.
bool holdsAsWords(QStringView whole, QStringView part)
{
    for (qsizetype at = whole.indexOf(part); at >= 0; at = whole.indexOf(part, at + 1))
        if (isWordBoundary(whole, at) && isWordBoundary(whole, at + part.size()))
            return true;
    return false;
}

// Which runs, in lines both sides changed, a longer run the other side typed near them in
// those lines holds whole (the other side merged this one's in and placed it elsewhere, so
// that the two diffs explain it at two places): those are written once, with the run
// that holds them. Of two equal runs, theirs. Only runs with a word in them: a lone space,
// mark or line break typed is kept whatever stands near it.
void findHeldRuns(QStringView base, QStringView ours, QStringView theirs, const Changes &o, const Changes &t,
                  const Regions &regions, std::vector<bool> &heldO, std::vector<bool> &heldT, Budget &budget)
{
    heldO.assign(o.size(), false);
    heldT.assign(t.size(), false);
    const auto text = [](QStringView side, const Change &c) { return side.mid(c.sideStart, c.sideEnd - c.sideStart); };
    // Changes of `other` in the region, nearest first on either side of `c`, at most a few.
    constexpr size_t nearest = 4;
    const auto check = [&](const Changes &mine, QStringView mineText, const Changes &other, QStringView otherText,
                           size_t from, size_t to, size_t otherFrom, size_t otherTo, bool tieHeld,
                           std::vector<bool> &held) {
        size_t k = otherFrom;
        for (size_t i = from; i < to; ++i) {
            const QStringView run = text(mineText, mine[i]);
            if (run.isEmpty() || !hasWord(run))
                continue;
            while (k < otherTo && other[k].baseEnd < mine[i].baseStart)
                ++k;
            const size_t lo = k >= otherFrom + nearest ? k - nearest : otherFrom;
            const size_t hi = std::min(otherTo, k + nearest);
            for (size_t j = lo; j < hi && !held[i]; ++j) {
                const QStringView holder = text(otherText, other[j]);
                if (!budget.spend(holder.size()))
                    return;
                // In the line of the run: the same words typed in another line are a run of
                // their own.
                held[i] = (holder.size() > run.size() || (tieHeld && holder.size() == run.size())) &&
                          holdsAsWords(holder, run) &&
                          inOneLine(base, mine[i].baseStart, mine[i].baseEnd, other[j].baseStart, other[j].baseEnd,
                                    budget);
            }
        }
    };
    size_t i = 0, j = 0;
    for (const auto &[start, end] : regions) {
        while (i < o.size() && o[i].baseEnd < start)
            ++i;
        while (j < t.size() && t[j].baseEnd < start)
            ++j;
        size_t ei = i, ej = j;
        while (ei < o.size() && o[ei].baseStart <= end)
            ++ei;
        while (ej < t.size() && t[ej].baseStart <= end)
            ++ej;
        check(o, ours, t, theirs, i, ei, j, ej, false, heldO);
        check(t, theirs, o, ours, j, ej, i, ei, true, heldT);
        i = ei;
        j = ej;
    }
    // A run of a sentence's length that a run of the other side anywhere on the page holds
    // whole: the other side merged it in and an earlier merge placed it away from where it
    // was typed. Looked for as far as a share of the budget allows, never past it.
    constexpr qsizetype sentenceLength = 8;
    qint64 allowance = budget.left() / 4;
    const auto anywhere = [&](const Changes &mine, QStringView mineText, const Changes &other, QStringView otherText,
                              bool tieHeld, std::vector<bool> &held, const std::vector<bool> &otherHeld) {
        for (size_t i = 0; i < mine.size() && allowance > 0; ++i) {
            const QStringView run = text(mineText, mine[i]);
            if (held[i] || run.size() < sentenceLength || !hasWord(run))
                continue;
            for (size_t j = 0; j < other.size() && !held[i] && allowance > 0; ++j) {
                const QStringView holder = text(otherText, other[j]);
                --allowance;
                if (otherHeld[j] || holder.size() < run.size() || (!tieHeld && holder.size() == run.size()))
                    continue;
                allowance -= holder.size();
                held[i] = allowance >= 0 && holdsAsWords(holder, run);
            }
        }
    };
    const qint64 allowed = allowance;
    anywhere(o, ours, t, theirs, false, heldO, heldT);
    anywhere(t, theirs, o, ours, true, heldT, heldO);
    budget.spend(allowed - std::max<qint64>(allowance, 0));
}

// After a run kept inside a passage the other side deleted (up to `otherDeleted`), the
// space or line break that followed it in its side's text, which that side kept: the run
// stays apart from what comes after the deletion, unless that begins with one itself.
void keepSeparatorAfter(MergedText &out, QStringView base, const Changes &mine, size_t at, qsizetype otherDeleted,
                        QStringView typed)
{
    const qsizetype after = mine[at].baseEnd;
    const qsizetype next = at + 1 < mine.size() ? mine[at + 1].baseStart : base.size();
    if (after >= otherDeleted || after >= next || typed.back().isSpace() ||
        (otherDeleted < base.size() && base[otherDeleted].isSpace()))
        return;
    qsizetype length = 0;
    if (base[after] == u'\r' && after + 1 < otherDeleted && after + 1 < next && base[after + 1] == u'\n')
        length = 2;
    else if (base[after] == u'\n' || base[after] == u' ')
        length = 1;
    if (length > 0)
        out.kept(base.sliced(after, length));
}

// The space or line break that stands at `at` of `text` ("\r\n" whole), or none.
QStringView separatorAt(QStringView text, qsizetype at)
{
    if (at < 0 || at >= text.size())
        return {};
    if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
        return text.sliced(at, 2);
    if (text[at] == u'\n' && at > 0 && text[at - 1] == u'\r')
        return {}; // never half of a "\r\n"
    const QChar c = text[at];
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x3000) ? text.sliced(at, 1)
                                                                                   : QStringView();
}

// The one that ends just before `at`.
QStringView separatorBefore(QStringView text, qsizetype at)
{
    if (at >= 2 && text[at - 2] == u'\r' && text[at - 1] == u'\n')
        return text.sliced(at - 2, 2);
    return separatorAt(text, at - 1);
}

// Between two words of the base that both sides kept, with all between them (from, to)
// deleted by one side or the other: a space or line break there that one side kept where
// each side kept one (none where a side had joined the two words).
QStringView separatorEachKept(QStringView base, const Changes &o, const Changes &t, qsizetype from, qsizetype to,
                              Budget &budget)
{
    budget.spend(to - from);
    QStringView separator;
    bool keptByOurs = false, keptByTheirs = false;
    for (qsizetype k = from; k < to; ++k) {
        const QStringView here = separatorAt(base, k);
        if (here.isEmpty())
            continue;
        const bool byOurs = !deletionOver(o, k), byTheirs = !deletionOver(t, k);
        if ((byOurs || byTheirs) && separator.isEmpty())
            separator = here;
        keptByOurs = keptByOurs || byOurs;
        keptByTheirs = keptByTheirs || byTheirs;
    }
    return keptByOurs && keptByTheirs ? separator : QStringView();
}

// The last space or line break of the base after change `at` of `mine` that this side
// kept, before the other side's deletion ends (`otherDeleted`); none if none.
QStringView lastSeparatorKept(QStringView base, const Changes &mine, size_t at, qsizetype otherDeleted,
                              Budget &budget)
{
    const qsizetype from = mine[at].baseEnd;
    const qsizetype to = std::min(otherDeleted, at + 1 < mine.size() ? mine[at + 1].baseStart : base.size());
    budget.spend(std::max<qsizetype>(to - from, 0));
    for (qsizetype k = to - 1; k >= from; --k) {
        const QStringView here = separatorAt(base, k);
        if (!here.isEmpty() && k + here.size() <= to)
            return here;
    }
    return {};
}

// One walk over the base: what neither side deleted, and what each side typed where it
// typed it.
QString applyBoth(QStringView base, QStringView ours, QStringView theirs, const Changes &o, const Changes &t,
                  const Regions &regions, bool &clean, Budget &budget)
{
    std::vector<bool> heldO, heldT;
    findHeldRuns(base, ours, theirs, o, t, regions, heldO, heldT, budget);
    MergedText out(std::max(ours.size(), theirs.size()) + 64);
    qsizetype pos = 0;
    qsizetype deletedO = 0, deletedT = 0;
    const Change *lastO = nullptr;
    const Change *lastT = nullptr;
    size_t i = 0, j = 0;
    // Two words a side's text holds apart stay apart where the merge would join them: the
    // space or line break that followed the last run written in its side's text, or the
    // one before the next run in its own, where the other side deleted it.
    QStringView separatorAfter;
    // Where the base text written last ended, if that was written last.
    qsizetype keptEnd = -1;
    const auto separate = [&](QChar next, QStringView before = {}) {
        if (!isWordCharacter(out.last()) || !isWordCharacter(next))
            return;
        if (!separatorAfter.isEmpty())
            out.kept(separatorAfter);
        else if (!before.isEmpty())
            out.kept(before);
    };
    // The space or line break of the base just before (or after) a change of one side
    // that its side kept and the other side deleted: it stood between the run and the
    // word before (after) it in that side's text, and is written nowhere else.
    const auto separatorDeletedBefore = [&](const Changes &mine, size_t k, const Changes &other) {
        const Change &c = mine[k];
        if ((k > 0 && mine[k - 1].baseEnd >= c.baseStart) || c.baseStart == 0 || !deletionOver(other, c.baseStart - 1))
            return QStringView();
        return separatorBefore(base, c.baseStart);
    };
    const auto separatorDeletedAfter = [&](const Changes &mine, size_t k, const Changes &other) {
        const Change &c = mine[k];
        if ((k + 1 < mine.size() && mine[k + 1].baseStart <= c.baseEnd) || !deletionOver(other, c.baseEnd))
            return QStringView();
        return separatorAt(base, c.baseEnd);
    };
    // Writes a run one side typed (change k of its side).
    const auto writeRun = [&](MergedText::Side which, size_t k, QStringView run) {
        if (run.isEmpty())
            return;
        const Changes &mine = which == MergedText::ours ? o : t;
        const Changes &other = which == MergedText::ours ? t : o;
        const qsizetype at = out.size();
        separate(run.front(), separatorDeletedBefore(mine, k, other));
        out.typed(which, run);
        if (out.size() > at) {
            separatorAfter = separatorDeletedAfter(mine, k, other);
            keptEnd = -1;
        }
    };
    for (;;) {
        qsizetype next = base.size();
        if (i < o.size())
            next = std::min(next, o[i].baseStart);
        if (j < t.size())
            next = std::min(next, t[j].baseStart);
        const qsizetype from = std::max({pos, deletedO, deletedT});
        if (from < next) {
            // Two words of the base that each side kept apart, each by a separator the
            // other side deleted, stay apart.
            if (keptEnd >= 0 && isWordCharacter(out.last()) && isWordCharacter(base[from]))
                out.kept(separatorEachKept(base, o, t, keptEnd, from, budget));
            else
                separate(base[from]);
            out.kept(base.mid(from, next - from));
            keptEnd = next;
            separatorAfter = {};
        }
        pos = next;
        if (i == o.size() && j == t.size())
            break;
        const Change *oc = i < o.size() && o[i].baseStart == pos ? &o[i] : nullptr;
        const Change *tc = j < t.size() && t[j].baseStart == pos ? &t[j] : nullptr;
        const QStringView typedO =
            oc && !heldO[i] ? ours.mid(oc->sideStart, oc->sideEnd - oc->sideStart) : QStringView();
        const QStringView typedT =
            tc && !heldT[j] ? theirs.mid(tc->sideStart, tc->sideEnd - tc->sideStart) : QStringView();
        if (oc && tc) {
            bool cleanHere = oc->baseEnd == tc->baseEnd;
            // At the end of a line, a run that stays on it comes before one that goes on to
            // new lines: it was typed on that line. And words typed before a passage the
            // other side typed over come before what replaced it ("very" typed before "old",
            // which the other side made "young": "very young"); lines typed there are
            // placed by their line breaks (separateLinesTypedAtOnePlace).
            const bool lineEnd = pos == base.size() || base[pos] == u'\n' || base[pos] == u'\r';
            const bool theirsFirst = (lineEnd && oc->insertsOnly() && tc->insertsOnly() &&
                                      typedO.contains(u'\n') && !typedT.contains(u'\n')) ||
                                     (tc->insertsOnly() && !oc->insertsOnly() && !typedT.contains(u'\n'));
            if (typedO == typedT) {
                writeRun(MergedText::ours, i, typedO);
            } else {
                const qsizetype at = out.size();
                const bool theirsLead = typedO.isEmpty() || (theirsFirst && !typedT.isEmpty());
                const bool theirsLast = !typedT.isEmpty() && (!theirsFirst || typedO.isEmpty());
                if (!typedO.isEmpty() || !typedT.isEmpty())
                    separate(theirsLead ? typedT.front() : typedO.front(),
                             theirsLead ? separatorDeletedBefore(t, j, o) : separatorDeletedBefore(o, i, t));
                appendBoth(out, typedO, typedT, cleanHere, theirsFirst);
                if (out.size() > at) {
                    separatorAfter = theirsLast ? separatorDeletedAfter(t, j, o) : separatorDeletedAfter(o, i, t);
                    keptEnd = -1;
                }
            }
            clean = clean && cleanHere;
        } else {
            // A run the other side's change around this place already holds (a merge of
            // this one's text) once; else kept, also where the other side deleted. Only a
            // run that types a word of its own beside the base: a change of whole lines that
            // only took text out holds no run, whatever the other side's line begins with.
            const Change *around = oc ? lastT : lastO;
            const QStringView aroundText =
                !around ? QStringView()
                        : (oc ? theirs : ours).mid(around->sideStart, around->sideEnd - around->sideStart);
            const QStringView typed = oc ? typedO : typedT;
            const auto typesAWord = [&] {
                const Change c = trimmed(base, oc ? ours : theirs, oc ? *oc : *tc, true);
                return hasWord((oc ? ours : theirs).mid(c.sideStart, c.sideEnd - c.sideStart));
            };
            // Inside the other side's change, also without the spaces and marks at its
            // ends: the two diffs may have read a "。" of the base beside it or not.
            const bool held = around && around->baseEnd >= pos &&
                              (typed.isEmpty() || (hasWord(typed) && typesAWord() &&
                                                   (holdsAtAnEnd(aroundText, typed) ||
                                                    (pos < around->baseEnd &&
                                                     holdsAtAnEnd(aroundText, withoutLooseEnds(typed))))));
            if (!held) {
                const qsizetype otherDeleted = oc ? deletedT : deletedO;
                const bool inside = pos < otherDeleted;
                if (inside) {
                    clean = false;
                }
                writeRun(oc ? MergedText::ours : MergedText::theirs, oc ? i : j, typed);
                if (inside && !typed.isEmpty()) {
                    const qsizetype at = out.size();
                    keepSeparatorAfter(out, base, oc ? o : t, oc ? i : j, otherDeleted, typed);
                    // Else the last space or line break this side kept in the rest of the
                    // deletion stands between the run and the word after it.
                    if (out.size() == at && separatorAfter.isEmpty())
                        separatorAfter = lastSeparatorKept(base, oc ? o : t, oc ? i : j, otherDeleted, budget);
                }
            }
        }
        // A change whose run is written elsewhere holds nothing written here.
        if (oc)
            lastO = heldO[i] ? nullptr : oc;
        if (tc)
            lastT = heldT[j] ? nullptr : tc;
        if (oc) {
            deletedO = std::max(deletedO, oc->baseEnd);
            ++i;
        }
        if (tc) {
            deletedT = std::max(deletedT, tc->baseEnd);
            ++j;
        }
    }
    return out.take();
}

// Where each character of `from` is in `to` (-1 where the changes took it out).
std::vector<qsizetype> keptAt(qsizetype fromSize, const Changes &changes)
{
    std::vector<qsizetype> at(size_t(fromSize), -1);
    qsizetype from = 0, shift = 0;
    for (const Change &c : changes) {
        for (qsizetype k = from; k < c.baseStart; ++k)
            at[size_t(k)] = k + shift;
        from = c.baseEnd;
        shift += c.shift();
    }
    for (qsizetype k = from; k < fromSize; ++k)
        at[size_t(k)] = k + shift;
    return at;
}

// Whether `whole` already holds every change `side` made to `base`. Three diffs tell it:
// base to side (what the side typed and deleted), side to whole, and base to whole.
// - Each character the side typed is kept by the diff of side to whole, and no stretch
//   that diff takes out could as well lie over one of them (equal characters around it),
//   since then it cannot be told which of the two whole lacks.
// - No character of the base the side deleted is kept by the diff of base to whole as
//   text whole typed: a letter or digit anywhere, a space, mark or line break where the
//   side deleted it. Kept in place of a character the side typed, or a space or mark the
//   other side typed elsewhere, is a chance match of that diff (two diffs may explain one
//   run by different matches), not a deletion undone.
// - `strict`: and no letter of the base the side deleted is kept by the diff of base to
//   whole where the diffs by way of the side read it as another letter of the base, which
//   the side kept (of two equal words, the two ways take out different ones). Not strict
//   where the merge wrote copies of whole's own runs: that merge is no merge, and whole is.
// Cheap refusals first: a typed run that `whole` does not hold within `reach` of its
// place in the side (no character moves further between the two than the changes of both
// from the base are long), and a search for them that would cost more than is left. Runs
// the merge joined over kept text are left to the diffs: whole may lack the kept text.
bool holdsEveryChange(QStringView base, QStringView side, QStringView whole, const Changes &sideChanges,
                      const Changes &wholeChanges, qsizetype reach, bool strict, Budget &budget)
{
    // A letter the side took out that the merge's own diff of whole (`wholeChanges`)
    // reads as kept: whole has not taken it out, whatever the diffs below find (made apart,
    // they may match a line break by chance and read whole's kept words as typed anew).
    {
        size_t w = 0;
        for (const Change &c : sideChanges) {
            for (qsizetype k = c.baseStart; k < c.baseEnd; ++k) {
                while (w < wholeChanges.size() && wholeChanges[w].baseEnd <= k)
                    ++w;
                const bool keptInWhole = w == wholeChanges.size() || wholeChanges[w].baseStart > k;
                if (keptInWhole && base[k].isLetterOrNumber())
                    return false;
            }
        }
        if (!budget.spend(base.size() / 8 + 1))
            return false;
    }
    qint64 windows = 0;
    for (const Change &c : sideChanges)
        if (c.sideEnd > c.sideStart && !c.joined)
            windows += std::min(whole.size(), c.sideEnd + reach) - std::max<qsizetype>(0, c.sideStart - reach);
    if (windows > budget.left())
        return false;
    for (const Change &c : sideChanges) {
        if (c.sideEnd == c.sideStart || c.joined)
            continue;
        const qsizetype from = std::max<qsizetype>(0, c.sideStart - reach);
        const qsizetype to = std::min(whole.size(), c.sideEnd + reach);
        if (to - from < c.sideEnd - c.sideStart || !budget.spend(to - from) ||
            !whole.mid(from, to - from).contains(side.mid(c.sideStart, c.sideEnd - c.sideStart)))
            return false;
    }
    // The side's changes as found to compare texts: not joined as widely as the merge's.
    // Deletions at the last of equal places in each, as the merge places them, so that the
    // three diffs read a doubled word taken out alike.
    std::optional<Changes> baseToSide = fineChanges(base, side, budget);
    std::optional<Changes> sideToWhole = baseToSide ? fineChanges(side, whole, budget) : std::nullopt;
    std::optional<Changes> baseToWhole = sideToWhole ? fineChanges(base, whole, budget) : std::nullopt;
    if (baseToWhole) {
        slideDeletions(base, *baseToSide, budget);
        slideDeletions(side, *sideToWhole, budget);
        slideDeletions(base, *baseToWhole, budget);
    }
    if (!baseToWhole || !budget.spend(2 * (base.size() + side.size() + whole.size())))
        return false;
    // How many characters the side typed come before each place of the side.
    std::vector<qsizetype> typedBefore(size_t(side.size()) + 1, 0);
    for (const Change &c : *baseToSide)
        for (qsizetype k = c.sideStart; k < c.sideEnd; ++k)
            typedBefore[size_t(k) + 1] = 1;
    for (size_t k = 1; k < typedBefore.size(); ++k)
        typedBefore[k] += typedBefore[k - 1];
    const auto typesWithin = [&](qsizetype from, qsizetype to) {
        return typedBefore[size_t(to)] > typedBefore[size_t(from)];
    };
    // Each stretch the diff of side to whole takes out, at every place equal characters
    // around it let it lie.
    for (const Change &c : *sideToWhole) {
        if (c.baseStart == c.baseEnd)
            continue;
        qsizetype from = c.baseStart, to = c.baseEnd;
        while (from > 0 && side[from - 1] == side[to - 1]) {
            --from;
            --to;
        }
        const qsizetype lo = from;
        from = c.baseStart;
        to = c.baseEnd;
        while (to < side.size() && side[from] == side[to]) {
            ++from;
            ++to;
        }
        if (!budget.spend(to - lo) || typesWithin(lo, to))
            return false;
    }
    // Which change of side to whole typed each character of whole (-1: one of the side's),
    // and between which places of the side each change may lie.
    std::vector<qsizetype> typedBy(size_t(whole.size()), -1);
    std::vector<std::pair<qsizetype, qsizetype>> placeIn;
    placeIn.reserve(sideToWhole->size());
    for (const Change &c : *sideToWhole) {
        qsizetype first = c.baseStart, last = c.baseEnd;
        if (c.baseStart == c.baseEnd) {
            qsizetype from = c.sideStart, to = c.sideEnd;
            while (from > 0 && whole[from - 1] == whole[to - 1] && first > 0) {
                --from;
                --to;
                --first;
            }
            from = c.sideStart;
            to = c.sideEnd;
            while (to < whole.size() && whole[from] == whole[to] && last < side.size()) {
                ++from;
                ++to;
                ++last;
            }
            if (!budget.spend(last - first))
                return false;
        }
        for (qsizetype k = c.sideStart; k < c.sideEnd; ++k)
            typedBy[size_t(k)] = qsizetype(placeIn.size());
        placeIn.emplace_back(first, last);
    }
    // A character of the base the side deleted that whole keeps as text typed where the
    // side deleted it: the deletion undone.
    const std::vector<qsizetype> inWhole = keptAt(base.size(), *baseToWhole);
    // Which character of the base each character of whole is by way of the side (-1: typed
    // by the side or by whole).
    std::vector<qsizetype> viaSide;
    if (strict) {
        const std::vector<qsizetype> sideInWhole = keptAt(side.size(), *sideToWhole);
        const std::vector<qsizetype> baseInSide = keptAt(base.size(), *baseToSide);
        std::vector<qsizetype> sideFromBase(size_t(side.size()), -1);
        for (qsizetype k = 0; k < base.size(); ++k)
            if (baseInSide[size_t(k)] >= 0)
                sideFromBase[size_t(baseInSide[size_t(k)])] = k;
        viaSide.assign(size_t(whole.size()), -1);
        for (qsizetype k = 0; k < side.size(); ++k)
            if (sideInWhole[size_t(k)] >= 0)
                viaSide[size_t(sideInWhole[size_t(k)])] = sideFromBase[size_t(k)];
    }
    size_t c = 0;
    for (qsizetype k = 0; k < base.size(); ++k) {
        while (c < baseToSide->size() && (*baseToSide)[c].baseEnd <= k)
            ++c;
        if (c == baseToSide->size())
            break;
        const Change &deleting = (*baseToSide)[c];
        if (k < deleting.baseStart || inWhole[size_t(k)] < 0)
            continue;
        // Strict: a letter whole keeps where the side deleted it, that the diffs by way of
        // the side read as another character of the base the side kept. The two diffs
        // disagree, and it cannot be told that whole does not undo the deletion.
        if (strict && base[k].isLetterOrNumber() && viaSide[size_t(inWhole[size_t(k)])] >= 0 &&
            viaSide[size_t(inWhole[size_t(k)])] != k)
            return false;
        const qsizetype by = typedBy[size_t(inWhole[size_t(k)])];
        if (by >= 0 && (base[k].isLetterOrNumber() || base[k].isMark() || base[k].isSurrogate() ||
                        (placeIn[size_t(by)].first <= deleting.sideEnd && placeIn[size_t(by)].second >= deleting.sideStart)))
            return false;
    }
    return true;
}

// What a merge wrote again of the text one side typed: the copies a merge of a text that
// already held the other side's runs makes where the two diffs explain a run at
// different places.
struct Repeats {
    // Some passage the merge added to that side's text is a copy of text it typed.
    bool any = false;
    // The merge is that side's text with nothing but such copies added (and spaces or
    // marks moved).
    bool only = false;
};

// The copies of its own typed text `merged` adds to `side`. `sideChanges`: what `side`
// typed over the base, in its order; `added`: the changes of `side` to `merged`.
Repeats repeatsOf(QStringView base, QStringView side, const Changes &sideChanges, QStringView merged,
                  const Changes &added, const Regions &regions, Budget &budget)
{
    // Only in lines both sides changed can the two diffs explain one run at two places:
    // the same words typed on each side elsewhere are two runs, each kept. The stretch
    // both changed that holds base[from, to], if any.
    const auto regionOf = [&](qsizetype from, qsizetype to) {
        auto r = std::lower_bound(regions.begin(), regions.end(), from,
                                  [](const auto &region, qsizetype at) { return region.second < at; });
        return r != regions.end() && r->first <= to ? r - regions.begin() : qsizetype(-1);
    };
    // Where a place of the side is in the base (the start of a change it lies in).
    const auto inBase = [&](qsizetype at) {
        auto it = std::lower_bound(sideChanges.begin(), sideChanges.end(), at,
                                   [](const Change &c, qsizetype p) { return c.sideEnd <= p; });
        if (it != sideChanges.end() && it->sideStart <= at)
            return it->baseStart;
        if (it == sideChanges.begin())
            return at;
        const Change &before = *std::prev(it);
        return before.baseEnd + (at - before.sideEnd);
    };
    // Whether side[from, to) holds a character of a run with a word that the side typed
    // there, in the stretch both changed (copyRegion) that holds the copy (at copyBase in
    // the base), and but for a run of a sentence's length, in the copy's line.
    const auto holdsTyped = [&](qsizetype from, qsizetype to, qsizetype copyBase, qsizetype copyRegion,
                                bool sentence) {
        auto it = std::lower_bound(sideChanges.begin(), sideChanges.end(), from,
                                   [](const Change &c, qsizetype at) { return c.sideEnd <= at; });
        for (; it != sideChanges.end() && it->sideStart < to; ++it) {
            const qsizetype a = std::max(from, it->sideStart), b = std::min(to, it->sideEnd);
            if (a < b && hasWord(side.mid(a, b - a)) && regionOf(it->baseStart, it->baseEnd) == copyRegion &&
                (sentence || inOneLine(base, copyBase, copyBase, it->baseStart, it->baseEnd, budget)))
                return true;
        }
        return false;
    };
    Repeats repeats;
    bool allCopies = true;
    for (const Change &c : added) {
        if (hasWord(side.mid(c.baseStart, c.baseEnd - c.baseStart)))
            allCopies = false;
        const QStringView run = merged.mid(c.sideStart, c.sideEnd - c.sideStart);
        if (!hasWord(run))
            continue;
        // A copy next to itself (the same text written twice in a row, which the diff finds
        // as any of its rotations), or a copy of a sentence's length, needs no ends where
        // words end.
        const bool sentence = run.size() >= 8;
        const qsizetype copyBase = inBase(c.baseStart);
        const qsizetype copyRegion = regionOf(copyBase, copyBase);
        if (copyRegion < 0) {
            allCopies = false;
            if (repeats.any)
                break;
            continue;
        }
        qsizetype sameAfter = 0, sameBefore = 0;
        while (sameAfter < run.size() && c.sideEnd + sameAfter < merged.size() &&
               merged[c.sideEnd + sameAfter] == run[sameAfter])
            ++sameAfter;
        while (sameBefore < run.size() && sameBefore < c.sideStart &&
               merged[c.sideStart - 1 - sameBefore] == run[run.size() - 1 - sameBefore])
            ++sameBefore;
        bool held = c.baseStart == c.baseEnd && sameAfter + sameBefore >= run.size() &&
                    holdsTyped(c.baseStart - std::min(sameBefore, c.baseStart), c.baseStart + sameAfter, copyBase,
                               copyRegion, sentence);
        // Each search pays for the stretch it read, a search that finds nothing for the
        // rest of the side. Spaces at the copy's ends are the merge's own (a space written
        // to keep the copy apart from the next word).
        const QStringView copy = run.trimmed();
        for (qsizetype from = 0; !held;) {
            const qsizetype at = side.indexOf(copy, from);
            if (!budget.spend((at >= 0 ? at + copy.size() : side.size()) - from + 1))
                return {};
            if (at < 0)
                break;
            held = (sentence || (isWordBoundary(side, at) && isWordBoundary(side, at + copy.size()))) &&
                   holdsTyped(at, at + copy.size(), copyBase, copyRegion, sentence);
            from = at + 1;
        }
        repeats.any = repeats.any || held;
        allCopies = allCopies && held;
        if (repeats.any && !allCopies)
            break; // both answers known
    }
    repeats.only = repeats.any && allCopies;
    return repeats;
}

// Whether every change is inside a stretch both sides changed: so is every change of a
// side whose changes the other side's text all holds.
bool allInRegions(const Changes &changes, const Regions &regions)
{
    size_t r = 0;
    for (const Change &c : changes) {
        while (r < regions.size() && regions[r].second < c.baseEnd)
            ++r;
        if (r == regions.size() || regions[r].first > c.baseStart)
            return false;
    }
    return true;
}

bool hasNul(const QString &text)
{
    return text.contains(QChar(0));
}

} // namespace

std::optional<Merged> merge(const QString &base, const QString &ours, const QString &theirs)
{
    if (hasNul(base) || hasNul(ours) || hasNul(theirs))
        return std::nullopt;
    if (ours == theirs)
        return Merged{ours, true};
    if (base == ours)
        return Merged{theirs, true};
    if (base == theirs)
        return Merged{ours, true};
    // Every text ends with a line break (taken off again), so that lines typed at the end
    // of a page end with one as lines typed anywhere else do.
    const QString b = base + QLatin1Char('\n');
    const QString o = ours + QLatin1Char('\n');
    const QString t = theirs + QLatin1Char('\n');
    Budget budget;
    std::optional<Changes> oursChanges = lineChanges(b, o, budget, Joins::wide);
    std::optional<Changes> theirsChanges = oursChanges ? lineChanges(b, t, budget, Joins::wide) : std::nullopt;
    Regions regions;
    if (!oursChanges || !theirsChanges ||
        !refineWhereBothChanged(b, o, t, *oursChanges, *theirsChanges, regions, budget))
        return std::nullopt;
    slideDeletions(b, *oursChanges, budget, &*theirsChanges);
    slideDeletions(b, *theirsChanges, budget, &*oursChanges);
    slideOutOfDeletions(b, o, *oursChanges, *theirsChanges, budget);
    slideOutOfDeletions(b, t, *theirsChanges, *oursChanges, budget);
    separateLinesTypedAtOnePlace(b, o, t, *oursChanges, *theirsChanges);
    bool clean = true;
    QString text = applyBoth(b, o, t, *oursChanges, *theirsChanges, regions, clean, budget);
    if (budget.exhausted())
        return std::nullopt;
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // A side that already holds all the other did (a merge of it, merged again) is the
    // merge: the two diffs may explain one run at different places and write it twice.
    qsizetype reach = 0;
    for (const Changes *changes : {&*oursChanges, &*theirsChanges})
        for (const Change &c : *changes)
            reach += (c.baseEnd - c.baseStart) + (c.sideEnd - c.sideStart);
    const QString written = text + QLatin1Char('\n');
    const auto repeatsOfSide = [&](const QString &side, QStringView sideText, const Changes &sideChanges) {
        if (text == side)
            return Repeats();
        const std::optional<Changes> added = fineChanges(sideText, written, budget);
        return added ? repeatsOf(b, sideText, sideChanges, written, *added, regions, budget) : Repeats();
    };
    const Repeats ofTheirs = repeatsOfSide(theirs, t, *theirsChanges);
    if (ofTheirs.only)
        return Merged{theirs, true};
    const Repeats ofOurs = repeatsOfSide(ours, o, *oursChanges);
    if (ofOurs.only)
        return Merged{ours, true};
    // Where the merge wrote none of a side's own text again, the diffs must agree on every
    // passage the other side deleted for that side's text to be taken for the merge.
    if (text != theirs && allInRegions(*oursChanges, regions) &&
        holdsEveryChange(b, o, t, *oursChanges, *theirsChanges, reach, !ofTheirs.any, budget))
        return Merged{theirs, true};
    if (text != ours && text != theirs && allInRegions(*theirsChanges, regions) &&
        holdsEveryChange(b, t, o, *theirsChanges, *oursChanges, reach, !ofOurs.any, budget))
        return Merged{ours, true};
    return Merged{std::move(text), clean};
}

bool keepsAdditions(const QString &base, const QString &changed, const QString &other)
{
    if (hasNul(base) || hasNul(changed) || hasNul(other))
        return false;
    if (base == changed || changed == other)
        return true;
    Budget budget;
    const std::optional<Changes> added = fineChanges(base, changed, budget);
    if (!added)
        return false;
    const auto typesWords = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (!changed[k].isSpace())
                return true;
        return false;
    };
    if (std::none_of(added->begin(), added->end(),
                     [&](const Change &c) { return typesWords(c.sideStart, c.sideEnd); }))
        return true;
    std::optional<Changes> removed = fineChanges(changed, other, budget);
    if (!removed)
        return false;
    // Whether a stretch `changed` lost, where equal characters around it let it lie at
    // several places ("tonight.night." losing ".night" or "night."), can lie where it takes
    // none of the added text (spaces aside). It is moved there, so that the next one moves
    // only up to it.
    Changes &lost = *removed;
    const auto canLieApart = [&](size_t k) {
        Change &c = lost[k];
        if (c.sideStart != c.sideEnd)
            return false;
        const Room room = roomToSlide(changed, lost, k);
        const qsizetype from = c.baseStart - room.back, to = c.baseEnd + room.on;
        if ((room.back == 0 && room.on == 0) || !budget.spend(2 * (to - from)))
            return false;
        // The added characters counted from `from` up to each place as far as `to`.
        std::vector<qsizetype> addedBefore(size_t(to - from) + 1, 0);
        auto a = std::lower_bound(added->begin(), added->end(), from,
                                  [](const Change &x, qsizetype at) { return x.sideEnd <= at; });
        for (qsizetype p = from; p < to; ++p) {
            while (a != added->end() && a->sideEnd <= p)
                ++a;
            const bool isAdded = a != added->end() && a->sideStart <= p && !changed[p].isSpace();
            addedBefore[size_t(p - from) + 1] = addedBefore[size_t(p - from)] + (isAdded ? 1 : 0);
        }
        const qsizetype length = c.baseEnd - c.baseStart;
        for (qsizetype start = from; start <= to - length; ++start) {
            if (addedBefore[size_t(start + length - from)] == addedBefore[size_t(start - from)]) {
                const qsizetype by = start - c.baseStart;
                c.baseStart += by, c.baseEnd += by, c.sideStart += by, c.sideEnd += by;
                return true;
            }
        }
        return false;
    };
    // Both lists are in the order of `changed`: one walk finds an added word taken out.
    size_t r = 0;
    for (const Change &a : *added) {
        while (r < removed->size() && (*removed)[r].baseEnd <= a.sideStart)
            ++r;
        for (size_t k = r; k < removed->size() && (*removed)[k].baseStart < a.sideEnd; ++k) {
            const qsizetype from = std::max(a.sideStart, (*removed)[k].baseStart);
            const qsizetype to = std::min(a.sideEnd, (*removed)[k].baseEnd);
            if (typesWords(from, to) && !canLieApart(k))
                return false;
        }
    }
    return true;
}

} // namespace text_merge
