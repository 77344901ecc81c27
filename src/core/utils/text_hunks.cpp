#include "core/utils/text_hunks.h"

#include "core/utils/common_ends.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

namespace text_hunks {

namespace {

// A stretch both sequences share: `length` items from `a` in the first, `b` in the second.
struct Run {
    qsizetype a = 0;
    qsizetype b = 0;
    qsizetype length = 0;
};

// The most edits a diff follows: its trace keeps about the square of it (8 MB here),
// held only while a pulled text is compared.
constexpr qsizetype longestScript = 1000;

// The runs of a shortest edit script of two sequences of `n` and `m` items (Myers' greedy
// diff), in order; none when it would take more than `budget` steps.
template <class Equal>
std::optional<std::vector<Run>> sharedRuns(qsizetype n, qsizetype m, Equal equal, qint64 &budget)
{
    const qsizetype limit = std::min<qsizetype>(n + m, longestScript);
    // v[k + offset]: the furthest x on diagonal k; trace[d]: v as round d found it.
    const qsizetype offset = limit + 1;
    std::vector<qsizetype> v(2 * offset + 1, 0);
    std::vector<std::vector<qsizetype>> trace;
    for (qsizetype d = 0; d <= limit; ++d) {
        budget -= 2 * d + 1;
        if (budget < 0)
            return std::nullopt;
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                         : v[offset + k - 1] + 1;
            qsizetype y = x - k;
            const qsizetype start = x;
            while (x < n && y < m && equal(x, y)) {
                ++x;
                ++y;
            }
            budget -= x - start;
            v[offset + k] = x;
            if (x < n || y < m)
                continue;
            // Found: walk back through the rounds, collecting the shared stretches.
            std::vector<Run> runs;
            qsizetype cx = n;
            qsizetype cy = m;
            for (qsizetype e = d; e > 0; --e) {
                const std::vector<qsizetype> &before = trace[e];  // centred on diagonal 0, width 2e+1
                const auto at = [&](qsizetype diagonal) { return before[diagonal + e]; };
                const qsizetype ck = cx - cy;
                const bool down = ck == -e || (ck != e && at(ck - 1) < at(ck + 1));
                const qsizetype pk = down ? ck + 1 : ck - 1;
                const qsizetype px = at(pk);
                const qsizetype py = px - pk;
                const qsizetype mx = down ? px : px + 1;
                if (cx > mx)
                    runs.push_back(Run{mx, mx - ck, cx - mx});
                cx = px;
                cy = py;
            }
            if (cx > 0)
                runs.push_back(Run{0, 0, cx});
            std::reverse(runs.begin(), runs.end());
            return runs;
        }
    }
    return std::nullopt;
}

// Whether `at` falls between two characters that belong together.
bool splits(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return false;
    const QChar previous = text[at - 1];
    const QChar next = text[at];
    return (previous.isHighSurrogate() && next.isLowSurrogate()) || (previous == u'\r' && next == u'\n');
}

class Differ {
public:
    Differ(QStringView before, QStringView after, qint64 budget) : before_(before), after_(after), budget_(budget) {}

    QList<Hunk> run()
    {
        const CommonEnds ends = commonEnds(before_, after_);
        const qsizetype beforeEnd = before_.size() - ends.suffix;
        const qsizetype afterEnd = after_.size() - ends.suffix;
        if (ends.prefix == beforeEnd && ends.prefix == afterEnd)
            return {};
        if (ends.prefix == beforeEnd || ends.prefix == afterEnd) {
            add(Hunk{ends.prefix, beforeEnd - ends.prefix, ends.prefix, afterEnd - ends.prefix});
            return hunks_;
        }
        byLines(ends.prefix, beforeEnd, ends.prefix, afterEnd);
        return hunks_;
    }

private:
    static std::vector<QStringView> lines(QStringView text)
    {
        std::vector<QStringView> out;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype feed = text.indexOf(u'\n', start);
            const qsizetype end = feed < 0 ? text.size() : feed + 1;
            out.push_back(text.sliced(start, end - start));
            start = end;
        }
        return out;
    }

    void byLines(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        const std::vector<QStringView> oldLines = lines(before_.sliced(a0, a1 - a0));
        const std::vector<QStringView> newLines = lines(after_.sliced(b0, b1 - b0));
        std::vector<size_t> oldHashes;
        std::vector<size_t> newHashes;
        oldHashes.reserve(oldLines.size());
        newHashes.reserve(newLines.size());
        for (QStringView line : oldLines)
            oldHashes.push_back(qHash(line));
        for (QStringView line : newLines)
            newHashes.push_back(qHash(line));
        budget_ -= qint64(oldLines.size() + newLines.size());
        const auto equal = [&](qsizetype i, qsizetype j) {
            return oldHashes[i] == newHashes[j] && oldLines[i] == newLines[j];
        };
        const std::optional<std::vector<Run>> runs =
            budget_ < 0 ? std::nullopt
                        : sharedRuns(qsizetype(oldLines.size()), qsizetype(newLines.size()), equal, budget_);
        if (!runs) {
            add(Hunk{a0, a1 - a0, b0, b1 - b0});
            return;
        }
        // Line starts in the texts, to turn line indices into positions.
        std::vector<qsizetype> oldStarts{a0};
        for (QStringView line : oldLines)
            oldStarts.push_back(oldStarts.back() + line.size());
        std::vector<qsizetype> newStarts{b0};
        for (QStringView line : newLines)
            newStarts.push_back(newStarts.back() + line.size());
        qsizetype i = 0;
        qsizetype j = 0;
        const auto gap = [&](qsizetype toI, qsizetype toJ) {
            if (toI > i || toJ > j)
                byCharacters(oldStarts[i], oldStarts[toI], newStarts[j], newStarts[toJ]);
        };
        for (const Run &run : *runs) {
            gap(run.a, run.b);
            i = run.a + run.length;
            j = run.b + run.length;
        }
        gap(qsizetype(oldLines.size()), qsizetype(newLines.size()));
    }

    void byCharacters(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        const QStringView oldPart = before_.sliced(a0, a1 - a0);
        const QStringView newPart = after_.sliced(b0, b1 - b0);
        const CommonEnds ends = commonEnds(oldPart, newPart);
        const qsizetype n = oldPart.size() - ends.prefix - ends.suffix;
        const qsizetype m = newPart.size() - ends.prefix - ends.suffix;
        a0 += ends.prefix;
        b0 += ends.prefix;
        if (n == 0 || m == 0 || budget_ < 0) {
            add(Hunk{a0, n, b0, m});
            return;
        }
        const QStringView oldMiddle = before_.sliced(a0, n);
        const QStringView newMiddle = after_.sliced(b0, m);
        const std::optional<std::vector<Run>> runs =
            sharedRuns(n, m, [&](qsizetype x, qsizetype y) { return oldMiddle[x] == newMiddle[y]; }, budget_);
        if (!runs) {
            add(Hunk{a0, n, b0, m});
            return;
        }
        const std::vector<Run> kept = withoutChance(*runs, n, m);
        qsizetype x = 0;
        qsizetype y = 0;
        for (const Run &r : kept) {
            if (r.a > x || r.b > y)
                add(Hunk{a0 + x, r.a - x, b0 + y, r.b - y});
            x = r.a + r.length;
            y = r.b + r.length;
        }
        if (n > x || m > y)
            add(Hunk{a0 + x, n - x, b0 + y, m - y});
    }

    // The shared runs without those no longer than the edits on both their sides: a
    // letter two unrelated sentences happen to share is part of the rewrite, not a
    // place that stayed (a caret there would land inside the other side's words).
    static std::vector<Run> withoutChance(std::vector<Run> runs, qsizetype n, qsizetype m)
    {
        bool dropped = true;
        while (dropped && !runs.empty()) {
            dropped = false;
            std::vector<Run> next;
            next.reserve(runs.size());
            for (size_t i = 0; i < runs.size(); ++i) {
                const Run &r = runs[i];
                const qsizetype beforeA = next.empty() ? 0 : next.back().a + next.back().length;
                const qsizetype beforeB = next.empty() ? 0 : next.back().b + next.back().length;
                const qsizetype afterA = i + 1 < runs.size() ? runs[i + 1].a : n;
                const qsizetype afterB = i + 1 < runs.size() ? runs[i + 1].b : m;
                const qsizetype editBefore = std::max(r.a - beforeA, r.b - beforeB);
                const qsizetype editAfter = std::max(afterA - r.a - r.length, afterB - r.b - r.length);
                if (r.length <= editBefore && r.length <= editAfter) {
                    dropped = true;
                    continue;
                }
                next.push_back(r);
            }
            runs = std::move(next);
        }
        return runs;
    }

    // Adds a hunk after the last, widened off a character pair it would split and joined
    // to the last when they then touch.
    void add(Hunk hunk)
    {
        while (splits(before_, hunk.from) || splits(after_, hunk.newFrom)) {
            --hunk.from;
            --hunk.newFrom;
            ++hunk.removed;
            ++hunk.added;
        }
        while (splits(before_, hunk.from + hunk.removed) || splits(after_, hunk.newFrom + hunk.added)) {
            ++hunk.removed;
            ++hunk.added;
        }
        if (!hunks_.isEmpty()) {
            Hunk &last = hunks_.last();
            if (last.from + last.removed >= hunk.from) {
                const qsizetype end = std::max(last.from + last.removed, hunk.from + hunk.removed);
                const qsizetype newEnd = std::max(last.newFrom + last.added, hunk.newFrom + hunk.added);
                last.removed = end - last.from;
                last.added = newEnd - last.newFrom;
                return;
            }
        }
        hunks_.append(hunk);
    }

    QStringView before_;
    QStringView after_;
    qint64 budget_;
    QList<Hunk> hunks_;
};

} // namespace

QList<Hunk> diff(QStringView before, QStringView after, qint64 budget)
{
    return Differ(before, after, budget).run();
}

} // namespace text_hunks
