/*
 * Checks that a diff of two texts gives hunks that turn the first into the second. `applied`
 * rebuilds the new text from the hunks and checks their form on the way; the tests run it on a
 * table of small cases, on thousands of random edits and on very long pages. The table also fixes
 * the exact hunks, the random test varies the budget of work, and the long pages bound how much
 * may be named as changed.
 */
#include "core/utils/text_hunks.h"

#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>

namespace {

using text_hunks::Hunk;

// `before` with each hunk's range replaced by its text of `after`, checking that the
// hunks come in order, apart, and inside both texts.
QString applied(const QString &before, const QString &after, const QList<Hunk> &hunks)
{
    QString out;
    // `at` and `newAt` are where the last hunk ended in `before` and in `after`; the text from
    // there to the next hunk is copied unchanged.
    qsizetype at = 0;
    qsizetype newAt = 0;
    bool first = true;
    for (const Hunk &h : hunks) {
        EXPECT_TRUE(h.removed > 0 || h.added > 0);
        // Strictly greater: two hunks that touch should have been one. The first is exempt because
        // it may start at 0.
        if (!first)
            EXPECT_GT(h.from, at) << "hunks apart and in order";
        first = false;
        // This compares lengths only; whether the copied text is right shows when the caller
        // compares the result with `after`. In the table's two-line case the second hunk gives 23
        // - 3 and 24 - 4, both 20.
        EXPECT_EQ(h.from - at, h.newFrom - newAt) << "the text between hunks is the same in both";
        EXPECT_LE(h.from + h.removed, before.size());
        EXPECT_LE(h.newFrom + h.added, after.size());
        out += QStringView(before).sliced(at, h.from - at);
        out += QStringView(after).sliced(h.newFrom, h.added);
        at = h.from + h.removed;
        newAt = h.newFrom + h.added;
    }
    out += QStringView(before).sliced(at);
    return out;
}

// A replacement counts on both sides: four characters replaced by two add 6.
qsizetype changed(const QList<Hunk> &hunks)
{
    qsizetype total = 0;
    for (const Hunk &h : hunks)
        total += h.removed + h.added;
    return total;
}

QString randomText(QRandomGenerator &random, int length)
{
    static const QString alphabet = QStringLiteral("ab c\n\r.我们去公园😀");
    QString text;
    for (int i = 0; i < length; ++i) {
        // The emoji takes two places in the alphabet. Drawing its high half adds the whole emoji
        // and drawing its low half adds nothing, so no half is added alone and the text may be
        // shorter or longer than `length`.
        const QChar c = alphabet[random.bounded(int(alphabet.size()))];
        if (c.isHighSurrogate()) {
            text += QStringLiteral("😀");
        } else if (!c.isLowSurrogate()) {
            text += c;
        }
    }
    return text;
}

QString randomlyEdited(QRandomGenerator &random, QString text)
{
    // The upper bound is exclusive, so this makes one to four edits.
    const int edits = random.bounded(1, 5);
    for (int e = 0; e < edits; ++e) {
        const int at = random.bounded(int(text.size()) + 1);
        // Removes up to six code units, but no more than are left after `at`; at the end of the
        // text that is none, and the edit is a pure insertion.
        const int removed = random.bounded(std::min(6, int(text.size()) - at) + 1);
        text.replace(at, removed, randomText(random, random.bounded(8)));
    }
    return text;
}

} // namespace

TEST(TextHunks, NameOnlyWhatChanged)
{
    // A hunk reads: start in `before`, units removed, start in `after`, units added. Removing the
    // line "two" gives {5, 4, 5, 0} because the t of "two" also begins "three": the common start
    // is five long, and "wo\nt" is what goes. The two emoji share their first code unit, yet the
    // hunk covers both units, {1, 2, 1, 2}. Likewise "\r\n" is replaced whole, not just relieved
    // of its "\r".
    const struct {
        const char *name;
        const char *before;
        const char *after;
        QList<Hunk> hunks;
    } rows[] = {
        {"the same text", "It was night.", "It was night.", {}},
        {"typed at the end", "It was night.", "It was night. Mine.", {{13, 0, 13, 6}}},
        {"typed in the middle of a line", "It was night.", "It was a dark night.", {{7, 0, 7, 7}}},
        {"a word changed", "It was night.", "It was day.", {{7, 5, 7, 3}}},
        {"two lines apart changed",
         "one\ntwo\nthree\nfour\nfive",
         "one!\ntwo\nthree\nfour\nfive!",
         {{3, 0, 3, 1}, {23, 0, 24, 1}}},
        {"a line removed", "one\ntwo\nthree", "one\nthree", {{5, 4, 5, 0}}},
        {"everything new", "abc", "xyz", {{0, 3, 0, 3}}},
        {"an emoji is not split", "a😀b", "a😁b", {{1, 2, 1, 2}}},
        {"a line end is not split", "a\r\nb", "a\nb", {{1, 2, 1, 1}}},
        {"from empty", "", "new", {{0, 0, 0, 3}}},
        {"to empty", "old", "", {{0, 3, 0, 0}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString before = QString::fromUtf8(row.before);
        const QString after = QString::fromUtf8(row.after);
        const QList<Hunk> hunks = text_hunks::diff(before, after);
        EXPECT_EQ(hunks, row.hunks);
        EXPECT_EQ(applied(before, after, hunks), after);
    }
}

// Random texts (Latin, Chinese, emoji, CRLF) edited in a few places: the hunks always
// make the new text, and never name more than the edits could have changed.
TEST(TextHunks, AlwaysMakeTheNewText)
{
    // A fixed seed repeats the same texts on each run, so the round number in a failure message
    // leads back to its case.
    QRandomGenerator random(4242);
    for (int round = 0; round < 3000; ++round) {
        const QString before = randomText(random, random.bounded(60));
        // About one round in ten compares two unrelated texts, which edits of a few characters
        // would hardly produce.
        const QString after = random.bounded(10) == 0 ? randomText(random, random.bounded(60))
                                                      : randomlyEdited(random, before);
        // A tiny budget for some: past it, a region is one hunk, still right.
        const qint64 budget = random.bounded(4) == 0 ? random.bounded(1, 40) : text_hunks::defaultBudget;
        const QList<Hunk> hunks = text_hunks::diff(before, after, budget);
        ASSERT_EQ(applied(before, after, hunks), after)
            << "round " << round << ": " << before.toStdString() << " -> " << after.toStdString();
    }
}

// A few edits on a long page name a few characters, whatever the page's length; a page
// rewritten past the budget is one hunk.
TEST(TextHunks, FollowTheChangeNotThePage)
{
    QString page;
    for (int i = 0; i < 20000; ++i)
        page += QStringLiteral("Line %1 of the long page, with some words on it.\n").arg(i);
    QString edited = page;
    edited.insert(100, QStringLiteral("AAA"));
    // The halfway point is taken after the first insertion, so the three edits lie near the start,
    // in the middle and near the end, far apart.
    edited.insert(edited.size() / 2, QStringLiteral("BBB"));
    edited.replace(edited.size() - 20, 4, QStringLiteral("CC"));
    const QList<Hunk> hunks = text_hunks::diff(page, edited);
    EXPECT_EQ(applied(page, edited, hunks), edited);
    // 3 inserted, 3 inserted, and 4 replaced by 2: 3 + 3 + 6 = 12.
    EXPECT_LE(changed(hunks), 12);

    QString rewritten;
    for (int i = 0; i < 20000; ++i)
        rewritten += QStringLiteral("Another %1 line.\n").arg(i * 7);
    const QList<Hunk> whole = text_hunks::diff(page, rewritten, 100000);
    // The lines of both pages end in the same full stop and line break, so there are matches to
    // find; a single hunk shows that the search gave up at the budget.
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(applied(page, rewritten, whole), rewritten);
}
