/*
 * Checks TextSplice::between, which describes the change from one text to another as a single
 * range: a start, a removed length and an inserted text. It also checks storedFormOf, which
 * replaces surrogates that have no partner. Positions and lengths count UTF-16 code units, so an
 * emoji here counts as two. Each computed change is applied to the old text as well and must
 * produce the new one, and isValidUtf16 confirms that no surrogate pair was split.
 */
#include "data/core/text_splice.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

const QString emoji = QStringLiteral("😀"); // U+1F600: D83D DE00
const QString otherEmoji = QStringLiteral("😁"); // U+1F601: D83D DE01, the same high half

// Accepts a high surrogate only with a low one right after it. A low surrogate met on its own, or
// a high one at the very end, makes the text invalid.
bool isValidUtf16(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            // Steps over the low half, which the next turn would otherwise take for a lone one.
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// A page far longer than the comparison's blocks, so that the block scan and the exact
// scan both matter.
QString longText()
{
    // One repetition is 28 code units, so the text has 8400 and the edits at 4000 and 5000 lie
    // well inside it.
    return QStringLiteral("The harbour at dawn, 港口的早晨. ").repeated(300);
}

TEST(TextSpliceTest, TheChangeBetweenTwoTextsTurnsTheFirstIntoTheSecond)
{
    const QString page = longText();
    struct Case {
        const char *name;
        QString before;
        QString after;
        qsizetype start;
        qsizetype removed;
        QString inserted;
    };
    // The common beginning is matched first and the common end only in what remains. "one two
    // three" to "one 2 three" shares 4 units in front and 6 behind, so 13 - 4 - 6 = 3 are removed.
    // For "aaaa" to "aaaaa" the beginning takes all 4 letters, which puts the start at 4 and not
    // at 0. Equal texts give an empty change at the end.
    const QList<Case> cases = {
        {"both empty", QString(), QString(), 0, 0, QString()},
        {"typing into an empty page", QString(), QStringLiteral("a"), 0, 0, QStringLiteral("a")},
        {"clearing the page", QStringLiteral("abc"), QString(), 0, 3, QString()},
        {"unchanged", page, page, page.size(), 0, QString()},
        {"a key at the start", page, QStringLiteral("x") + page, 0, 0, QStringLiteral("x")},
        {"a key in the middle", page, page.left(4000) + QStringLiteral("x") + page.mid(4000), 4000, 0,
         QStringLiteral("x")},
        {"a key at the end", page, page + QStringLiteral("x"), page.size(), 0, QStringLiteral("x")},
        {"a deletion in the middle", page.left(5000) + QStringLiteral("0123456789") + page.mid(5000), page, 5000,
         10, QString()},
        {"a replacement", QStringLiteral("one two three"), QStringLiteral("one 2 three"), 4, 3,
         QStringLiteral("2")},
        {"CJK typed after CJK", QStringLiteral("写作"), QStringLiteral("写作很顺利"), 2, 0, QStringLiteral("很顺利")},
        {"an emoji typed between two", emoji + emoji, emoji + emoji + emoji, 4, 0, emoji},
        {"an emoji deleted", QStringLiteral("a") + emoji + QStringLiteral("b"), QStringLiteral("ab"), 1, 2,
         QString()},
        // The two emoji share their high half: the cut must not fall between the halves.
        {"an emoji replaced by its neighbour", QStringLiteral("a") + emoji, QStringLiteral("a") + otherEmoji, 1,
         2, otherEmoji},
        // U+2F600 has the low half of U+1F600.
        {"an emoji replaced by one with the same low half", emoji + QStringLiteral("b"),
         QStringLiteral("\U0002F600b"), 0, 2, QStringLiteral("\U0002F600")},
        {"a repeated letter doubled", QStringLiteral("aaaa"), QStringLiteral("aaaaa"), 4, 0, QStringLiteral("a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSplice change = TextSplice::between(c.before, c.after);
        EXPECT_EQ(change.start, c.start);
        EXPECT_EQ(change.removed, c.removed);
        EXPECT_EQ(change.inserted, c.inserted);
        // The range refers to the old text, so it is the old length that it has to fit.
        EXPECT_TRUE(change.fits(c.before.size()));
        EXPECT_TRUE(isValidUtf16(change.inserted));
        // applyTo edits its argument in place, hence the copy.
        QString applied = c.before;
        change.applyTo(applied);
        EXPECT_EQ(applied, c.after);
    }
}

// Differences spread over the text: the change spans from the first to the last one.
TEST(TextSpliceTest, TwoDistantEditsGiveOneRangeFromTheFirstToTheLast)
{
    const QString before = longText();
    QString after = before;
    after[10] = QLatin1Char('#');
    after[before.size() - 10] = QLatin1Char('#');
    const TextSplice change = TextSplice::between(before, after);
    EXPECT_EQ(change.start, 10);
    // The last changed unit is at size - 10 and the first at 10, so the range covers (size - 10) -
    // 10 + 1 = size - 19 units; with 8400 units that is 8381.
    EXPECT_EQ(change.removed, before.size() - 19);
    QString applied = before;
    change.applyTo(applied);
    EXPECT_EQ(applied, after);
}

TEST(TextSpliceTest, TheStoredFormReplacesOnlyLoneSurrogates)
{
    EXPECT_EQ(storedFormOf(QStringLiteral("写作 ") + emoji), QStringLiteral("写作 ") + emoji);
    // A decoder may take a leading U+FEFF for a byte order mark and drop it; here it has to stay
    // as text.
    EXPECT_EQ(storedFormOf(QStringLiteral("\uFEFFa")), QStringLiteral("\uFEFFa"));
    // D83D is a high half, and the "b" after it is no low half, so it stands alone.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    const QString stored = storedFormOf(lone);
    EXPECT_TRUE(isValidUtf16(stored));
    // The expected form is what Qt leaves after a trip through UTF-8, so the text in memory equals
    // the text read back from storage.
    EXPECT_EQ(stored, QString::fromUtf8(lone.toUtf8()));
    EXPECT_NE(stored, lone);
}

} // namespace
