#include "core/utils/text_merge.h"
#include "core/utils/common_ends.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <git2/diff.h>
#include <git2/global.h>
#include <git2/merge.h>

#include <algorithm>
#include <vector>

namespace text_merge {

namespace {

// Beyond this many words in one region both sides changed, the region keeps both sides'
// lines instead of being merged word by word.
constexpr qsizetype wordMergeLimit = 4000000;
constexpr int defaultMarkerSize = 7;

void ensureLibrary()
{
    // libgit2's global state, set up once for the life of the process.
    static const int users = git_libgit2_init();
    (void)users;
}

struct FileMerge {
    QByteArray text;
    bool automergeable = false;
};

// libgit2's merge of three files; none when it fails or takes a text for binary data.
std::optional<FileMerge> mergeFiles(const QByteArray &base, const QByteArray &ours, const QByteArray &theirs,
                                    uint32_t flags, unsigned short markerSize)
{
    ensureLibrary();
    const QByteArray *texts[3] = {&base, &ours, &theirs};
    git_merge_file_input inputs[3];
    for (int i = 0; i < 3; ++i) {
        git_merge_file_input_init(&inputs[i], GIT_MERGE_FILE_INPUT_VERSION);
        inputs[i].ptr = texts[i]->constData();
        inputs[i].size = size_t(texts[i]->size());
    }
    git_merge_file_options options;
    git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
    options.favor = GIT_MERGE_FILE_FAVOR_NORMAL;
    options.flags = flags;
    options.marker_size = markerSize;
    git_merge_file_result result = {};
    const int failed = git_merge_file(&result, &inputs[0], &inputs[1], &inputs[2], &options);
    std::optional<FileMerge> out;
    if (failed == 0 && result.ptr)
        out = FileMerge{QByteArray(result.ptr, qsizetype(result.len)), result.automergeable != 0};
    git_merge_file_result_free(&result);
    return out;
}

// The longest run of one of the marker characters at the start of a line, so that the
// markers of a merge can be made longer than anything the texts hold.
qsizetype longestMarkerRun(const QByteArray &text)
{
    qsizetype longest = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '<' || c == '>' || c == '=' || c == '|') {
            qsizetype end = at;
            while (end < text.size() && text[end] == c)
                ++end;
            longest = std::max(longest, end - at);
        }
        const qsizetype next = text.indexOf('\n', at);
        if (next < 0)
            break;
        at = next + 1;
    }
    return longest;
}

bool isMarker(QByteArrayView line, char c, int size)
{
    if (line.size() < size)
        return false;
    for (int i = 0; i < size; ++i)
        if (line[i] != c)
            return false;
    return line.size() == size || line[size] == ' ' || line[size] == '\n';
}

// A conflict of a merge's output: what each side made of the region, and the region.
struct Conflict {
    QByteArray ours;
    QByteArray base;
    QByteArray theirs;
};

// Walks a merge's output: plain lines go to `plain`, each conflict to `conflict`. False
// when the markers do not nest as a merge writes them.
template <class Plain, class OnConflict>
bool walkConflicts(const QByteArray &text, int markerSize, Plain plain, OnConflict conflict)
{
    enum class In { outside, ours, base, theirs } in = In::outside;
    Conflict current;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        const QByteArrayView line(text.constData() + at, end - at);
        at = end;
        if (in == In::outside && isMarker(line, '<', markerSize)) {
            in = In::ours;
            current = Conflict();
        } else if (in == In::ours && isMarker(line, '|', markerSize)) {
            in = In::base;
        } else if ((in == In::ours || in == In::base) && isMarker(line, '=', markerSize)) {
            in = In::theirs;
        } else if (in == In::theirs && isMarker(line, '>', markerSize)) {
            in = In::outside;
            conflict(current);
        } else {
            switch (in) {
            case In::outside:
                plain(line);
                break;
            case In::ours:
                current.ours.append(line);
                break;
            case In::base:
                current.base.append(line);
                break;
            case In::theirs:
                current.theirs.append(line);
                break;
            }
        }
    }
    return in == In::outside;
}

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

// The words of a text: a line break, a run of letters and digits, a run of spaces, or
// one other character (each CJK character is a word of its own).
QList<QStringView> wordsOf(QStringView text)
{
    QList<QStringView> words;
    const qsizetype n = text.size();
    const auto codePointAt = [&](qsizetype i, int &width) -> char32_t {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            width = 2;
            return QChar::surrogateToUcs4(c, text[i + 1]);
        }
        width = 1;
        return c.unicode();
    };
    enum class Kind { word, space, single };
    const auto kindOf = [](char32_t c) {
        if (c == U'\n')
            return Kind::single;
        if (QChar::isSpace(c))
            return Kind::space;
        if ((QChar::isLetterOrNumber(c) || QChar::isMark(c)) && !isIdeographic(c))
            return Kind::word;
        return Kind::single;
    };
    qsizetype at = 0;
    while (at < n) {
        int width = 1;
        const char32_t first = codePointAt(at, width);
        qsizetype end = at + width;
        const Kind kind = kindOf(first);
        if (kind != Kind::single) {
            while (end < n) {
                int w = 1;
                const char32_t c = codePointAt(end, w);
                if (kindOf(c) != kind)
                    break;
                end += w;
            }
        }
        words.append(text.mid(at, end - at));
        at = end;
    }
    return words;
}

// One word per line, for a merge of lines: "n" for a line break, "t" and the text for
// any other word.
QByteArray encodeWords(const QList<QStringView> &words, qsizetype from, qsizetype to)
{
    QByteArray out;
    for (qsizetype i = from; i < to; ++i) {
        if (words[i] == u"\n") {
            out.append("n\n");
        } else {
            out.append('t');
            out.append(words[i].toUtf8());
            out.append('\n');
        }
    }
    return out;
}

void appendWords(QByteArray &out, const QList<QStringView> &words, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        out.append(words[i].toUtf8());
}

void appendDecodedWords(QByteArray &out, QByteArrayView encoded)
{
    qsizetype at = 0;
    while (at < encoded.size()) {
        qsizetype end = at;
        while (end < encoded.size() && encoded[end] != '\n')
            ++end;
        // No word is encoded as an empty line.
        if (end > at) {
            if (encoded[at] == 'n')
                out.append('\n');
            else
                out.append(encoded.sliced(at + 1, end - at - 1));
        }
        at = end + 1;
    }
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() && !isIdeographic(c.unicode());
}

bool endsInWord(const QByteArray &text)
{
    const QString tail = QString::fromUtf8(text.right(4));
    return !tail.isEmpty() && isWordCharacter(tail.back());
}

bool startsWithWord(const QByteArray &text)
{
    const QString head = QString::fromUtf8(text.left(4));
    return !head.isEmpty() && isWordCharacter(head.front());
}

// Both sides' text written in one place, ours first; two words stay two words.
void appendBoth(QByteArray &out, const QByteArray &ours, const QByteArray &theirs)
{
    out.append(ours);
    if (!ours.isEmpty() && endsInWord(out) && startsWithWord(theirs))
        out.append(' ');
    out.append(theirs);
}

// The lines of a region, each with its line break.
QList<QByteArrayView> linesOf(const QByteArray &text)
{
    QList<QByteArrayView> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        end = end < 0 ? text.size() : end + 1;
        lines.append(QByteArrayView(text.constData() + at, end - at));
        at = end;
    }
    return lines;
}

// Lines both sides wrote in one place: the lines both begin and end with are kept once
// (one side had the other's lines merged in before it wrote its own), then each side's
// other lines, ours first.
QByteArray mergeInsertedLines(const Conflict &region, bool &clean)
{
    const QList<QByteArrayView> ours = linesOf(region.ours);
    const QList<QByteArrayView> theirs = linesOf(region.theirs);
    const auto [prefix, suffix] = commonEnds(ours, theirs);
    QByteArray out;
    out.reserve(region.ours.size() + region.theirs.size());
    for (qsizetype i = 0; i < ours.size() - suffix; ++i)
        out.append(ours[i]);
    for (qsizetype i = prefix; i < theirs.size() - suffix; ++i)
        out.append(theirs[i]);
    for (qsizetype i = ours.size() - suffix; i < ours.size(); ++i)
        out.append(ours[i]);
    if (ours.size() > prefix + suffix && theirs.size() > prefix + suffix)
        clean = false;
    return out;
}

// One region both sides changed, merged word by word; where both changed the same words,
// ours and then theirs.
QByteArray mergeWords(const Conflict &region, bool &clean)
{
    if (region.base.isEmpty())
        return mergeInsertedLines(region, clean);
    // Every region ends a line; the words merged are the lines' without that last break,
    // which would otherwise be taken as shared and moved behind both sides' words.
    const auto linesText = [](const QByteArray &lines) {
        return QString::fromUtf8(lines.endsWith('\n') ? lines.chopped(1) : lines);
    };
    const QString baseText = linesText(region.base);
    const QString oursText = linesText(region.ours);
    const QString theirsText = linesText(region.theirs);
    const QList<QStringView> base = wordsOf(baseText);
    const QList<QStringView> ours = wordsOf(oursText);
    const QList<QStringView> theirs = wordsOf(theirsText);
    if (base.size() + ours.size() + theirs.size() > wordMergeLimit) {
        clean = false;
        return region.ours + region.theirs;
    }
    // The words all three share at the start and at the end stay where they are, so
    // that what both sides added in one place is kept whole, each side's together.
    const qsizetype shortest = std::min({base.size(), ours.size(), theirs.size()});
    qsizetype prefix = 0;
    while (prefix < shortest && base[prefix] == ours[prefix] && base[prefix] == theirs[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shortest - prefix && base[base.size() - 1 - suffix] == ours[ours.size() - 1 - suffix]
           && base[base.size() - 1 - suffix] == theirs[theirs.size() - 1 - suffix])
        ++suffix;

    QByteArray out;
    out.reserve(region.ours.size() + region.theirs.size());
    appendWords(out, base, 0, prefix);
    if (base.size() - prefix - suffix == 0) {
        QByteArray oursMiddle, theirsMiddle;
        appendWords(oursMiddle, ours, prefix, ours.size() - suffix);
        appendWords(theirsMiddle, theirs, prefix, theirs.size() - suffix);
        if (oursMiddle == theirsMiddle) {
            out.append(oursMiddle);
        } else {
            appendBoth(out, oursMiddle, theirsMiddle);
            clean = clean && (oursMiddle.isEmpty() || theirsMiddle.isEmpty());
        }
    } else {
        const std::optional<FileMerge> merged = mergeFiles(
            encodeWords(base, prefix, base.size() - suffix), encodeWords(ours, prefix, ours.size() - suffix),
            encodeWords(theirs, prefix, theirs.size() - suffix), GIT_MERGE_FILE_DEFAULT, defaultMarkerSize);
        if (!merged) {
            clean = false;
            return region.ours + region.theirs;
        }
        if (!merged->automergeable)
            clean = false;
        // Encoded words start with "n" or "t": no word is taken for a marker.
        const bool nested = walkConflicts(
            merged->text, defaultMarkerSize, [&](QByteArrayView line) { appendDecodedWords(out, line); },
            [&](const Conflict &both) {
                QByteArray oursPart, theirsPart;
                appendDecodedWords(oursPart, both.ours);
                appendDecodedWords(theirsPart, both.theirs);
                appendBoth(out, oursPart, theirsPart);
            });
        if (!nested) {
            clean = false;
            return region.ours + region.theirs;
        }
    }
    appendWords(out, base, base.size() - suffix, base.size());
    // A side that kept any of the region's lines keeps their last break.
    if (!region.ours.isEmpty() || !region.theirs.isEmpty())
        out.append('\n');
    return out;
}

// Which words a diff from `from` to `to` changes: with `added`, the words of `to` it adds,
// otherwise the words of `from` it deletes (one flag per word). The words both share at
// their start and end are taken as kept without a diff. None when the diff fails.
std::optional<std::vector<bool>> changedWords(const QList<QStringView> &from, const QList<QStringView> &to, bool added)
{
    const QList<QStringView> &marked = added ? to : from;
    std::vector<bool> changed(size_t(marked.size()), false);
    const auto [prefix, suffix] = commonEnds(from, to);
    const qsizetype fromMiddle = from.size() - prefix - suffix;
    const qsizetype toMiddle = to.size() - prefix - suffix;
    const qsizetype markedMiddle = added ? toMiddle : fromMiddle;
    // One side's middle is empty: the other's is all added or all deleted.
    if (fromMiddle == 0 || toMiddle == 0) {
        std::fill(changed.begin() + prefix, changed.begin() + prefix + markedMiddle, true);
        return changed;
    }
    ensureLibrary();
    const QByteArray oldText = encodeWords(from, prefix, from.size() - suffix);
    const QByteArray newText = encodeWords(to, prefix, to.size() - suffix);
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    options.flags = GIT_DIFF_FORCE_TEXT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    struct Marks {
        std::vector<bool> *changed;
        qsizetype offset;
        bool added;
    } marks{&changed, prefix, added};
    const auto onLine = [](const git_diff_delta *, const git_diff_hunk *, const git_diff_line *line, void *payload) {
        auto *m = static_cast<Marks *>(payload);
        const bool wanted = m->added ? line->origin == GIT_DIFF_LINE_ADDITION : line->origin == GIT_DIFF_LINE_DELETION;
        const int number = m->added ? line->new_lineno : line->old_lineno;
        if (wanted && number > 0) {
            const size_t at = size_t(m->offset + number - 1);
            if (at < m->changed->size())
                (*m->changed)[at] = true;
        }
        return 0;
    };
    const int failed = git_diff_buffers(oldText.constData(), size_t(oldText.size()), nullptr, newText.constData(),
                                        size_t(newText.size()), nullptr, &options, nullptr, nullptr, nullptr, onLine,
                                        &marks);
    if (failed != 0)
        return std::nullopt;
    return changed;
}

bool isSpaceWord(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

bool keepsAdditions(const QString &base, const QString &changed, const QString &other)
{
    if (base.contains(QChar(0)) || changed.contains(QChar(0)) || other.contains(QChar(0)))
        return false;
    if (base == changed || changed == other)
        return true;
    const QList<QStringView> baseWords = wordsOf(base);
    const QList<QStringView> changedWordList = wordsOf(changed);
    const QList<QStringView> otherWords = wordsOf(other);
    const std::optional<std::vector<bool>> added = changedWords(baseWords, changedWordList, true);
    if (!added)
        return false;
    bool addedAny = false;
    for (qsizetype i = 0; i < changedWordList.size() && !addedAny; ++i)
        addedAny = (*added)[size_t(i)] && !isSpaceWord(changedWordList[i]);
    if (!addedAny)
        return true;
    const std::optional<std::vector<bool>> deleted = changedWords(changedWordList, otherWords, false);
    if (!deleted)
        return false;
    for (qsizetype i = 0; i < changedWordList.size(); ++i) {
        if ((*added)[size_t(i)] && (*deleted)[size_t(i)] && !isSpaceWord(changedWordList[i]))
            return false;
    }
    return true;
}

std::optional<Merged> merge(const QString &base, const QString &ours, const QString &theirs)
{
    if (base.contains(QChar(0)) || ours.contains(QChar(0)) || theirs.contains(QChar(0)))
        return std::nullopt;
    if (ours == theirs)
        return Merged{ours, true};
    if (base == ours)
        return Merged{theirs, true};
    if (base == theirs)
        return Merged{ours, true};
    // Every line ends with a line break (the last one taken off again), so that a merge
    // never has to add one to a region that ends a text.
    const QByteArray b = base.toUtf8() + '\n';
    const QByteArray o = ours.toUtf8() + '\n';
    const QByteArray t = theirs.toUtf8() + '\n';
    const qsizetype run = std::max({longestMarkerRun(b), longestMarkerRun(o), longestMarkerRun(t)});
    if (run >= 60000)
        return std::nullopt;
    const int markerSize = std::max(defaultMarkerSize, int(run) + 1);
    const std::optional<FileMerge> lines = mergeFiles(b, o, t, GIT_MERGE_FILE_STYLE_DIFF3, quint16(markerSize));
    if (!lines)
        return std::nullopt;

    QByteArray out;
    bool clean = true;
    if (lines->automergeable) {
        out = lines->text;
    } else {
        out.reserve(lines->text.size());
        const bool nested = walkConflicts(
            lines->text, markerSize, [&](QByteArrayView line) { out.append(line); },
            [&](const Conflict &region) { out.append(mergeWords(region, clean)); });
        if (!nested)
            return std::nullopt;
    }
    if (out.endsWith('\n'))
        out.chop(1);
    return Merged{QString::fromUtf8(out), clean};
}

int mapPosition(const QString &before, const QString &after, int position)
{
    position = std::clamp(position, 0, int(before.size()));
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    if (position <= prefix)
        return position;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype fromEnd = before.size() - position;
    // A shared end of a few characters is taken for chance, as between two unrelated texts.
    constexpr qsizetype chance = 8;
    if (fromEnd <= suffix && (suffix >= chance || suffix == before.size()))
        return int(after.size() - fromEnd);
    // After the same few characters as before, looked for beyond the shared start.
    constexpr qsizetype context = 40;
    const qsizetype from = std::max<qsizetype>(0, position - context);
    const QStringView preceding = QStringView(before).mid(from, position - from);
    const qsizetype found = after.indexOf(preceding, std::max<qsizetype>(0, prefix - preceding.size()));
    if (found >= 0)
        return int(found + preceding.size());
    return int(std::min<qsizetype>(position, after.size()));
}

} // namespace text_merge
