#include "core/utils/text_merge.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

struct TextMergeCase {
    const char *name;
    const char *base;
    const char *ours;
    const char *theirs;
    const char *merged;
    bool clean;
};

void PrintTo(const TextMergeCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextMergeCases : public ::testing::TestWithParam<TextMergeCase> {};

} // namespace

TEST_P(TextMergeCases, KeepsWhatEitherSideTyped)
{
    const TextMergeCase &c = GetParam();
    const auto merged = text_merge::merge(QString::fromUtf8(c.base), QString::fromUtf8(c.ours),
                                          QString::fromUtf8(c.theirs));
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(merged->text.toStdString(), std::string(c.merged));
    EXPECT_EQ(merged->clean, c.clean);
}

INSTANTIATE_TEST_SUITE_P(
    TextMerge, TextMergeCases,
    ::testing::Values(
        TextMergeCase{"onlyOursChanged", "a\nb", "a\nb\nc", "a\nb", "a\nb\nc", true},
        TextMergeCase{"onlyTheirsChanged", "a\nb", "a\nb", "a\nb\nc", "a\nb\nc", true},
        TextMergeCase{"bothTheSame", "a", "a\nx", "a\nx", "a\nx", true},
        // Both typed lines at the end of the page: ours first, then theirs.
        TextMergeCase{"linesAppendedOnBothSides", "Opening line", "Opening line\nline one\nline two",
                      "Opening line\nline three", "Opening line\nline one\nline two\nline three", false},
        // One side had the other's first line merged in before it wrote its own: that line
        // is kept once.
        TextMergeCase{"linesAppendedBeginningAlike", "Opening", "Opening\nA one\nA two", "Opening\nA one\nB one",
                      "Opening\nA one\nA two\nB one", false},
        TextMergeCase{"linesAppendedEndingAlike", "Opening", "Opening\nA one\nThe end", "Opening\nB one\nThe end",
                      "Opening\nA one\nB one\nThe end", false},
        TextMergeCase{"linesAppendedAfterAFinalBreak", "Opening\n", "Opening\nours\n", "Opening\ntheirs\n",
                      "Opening\nours\ntheirs\n", false},
        TextMergeCase{"differentLines", "one\ntwo\nthree\nfour", "one!\ntwo\nthree\nfour",
                      "one\ntwo\nthree\nfour!", "one!\ntwo\nthree\nfour!", true},
        // One paragraph changed by both, in different words.
        TextMergeCase{"sameParagraphDifferentWords", "The cat sat.", "The black cat sat.", "The cat sat on the mat.",
                      "The black cat sat on the mat.", true},
        TextMergeCase{"sameWordChangedOnBothSides", "a red car", "a blue car", "a green car",
                      "a blue green car", false},
        TextMergeCase{"chineseCharacters", "我们去公园。", "我们明天去公园。", "我们去公园散步。",
                      "我们明天去公园散步。", true},
        TextMergeCase{"oursDeletedTheirsTypedElsewhere", "keep\ndrop\nend", "keep\nend", "keep\ndrop\nend\nnew",
                      "keep\nend\nnew", true},
        // A line of marker characters is text like any other.
        TextMergeCase{"markerLikeLines", "Title\n=======\nbody", "Title\n=======\nbody ours",
                      "Title\n=======\nbody theirs\n<<<<<<< x", "Title\n=======\nbody ours theirs\n<<<<<<< x", false},
        TextMergeCase{"emptyBase", "", "ours", "theirs", "ours theirs", false},
        TextMergeCase{"emojiAreWords", "x 😀 y", "x 😀😀 y", "x 😀 y z", "x 😀😀 y z", true}),
    [](const ::testing::TestParamInfo<TextMergeCase> &info) { return std::string(info.param.name); });

TEST(TextMerge, ANulCharacterCannotBeMerged)
{
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_FALSE(text_merge::merge(QStringLiteral("a"), withNul, QStringLiteral("a c")).has_value());
}

TEST(TextMerge, AMebibytePageWithEditsOnBothSidesKeepsThemAll)
{
    QString base;
    for (int i = 0; base.size() < 1024 * 1024; ++i)
        base += QStringLiteral("Paragraph %1 tells a little more of the story, word after word.\n").arg(i);
    QString ours = base;
    ours.insert(1000, QStringLiteral("ours "));
    ours += QStringLiteral("\nours at the end");
    QString theirs = base;
    theirs.insert(500000, QStringLiteral(" theirs"));
    theirs += QStringLiteral("\ntheirs at the end");
    // Both rewrote one whole long paragraph: merged word by word, not by lines.
    const qsizetype middle = base.indexOf(QLatin1Char('\n'), 700000) + 1;
    ours.insert(middle + 5, QStringLiteral("OURS "));
    theirs.insert(middle + 30, QStringLiteral(" THEIRS"));

    const auto merged = text_merge::merge(base, ours, theirs);
    ASSERT_TRUE(merged.has_value());
    for (const QString &typed : {QStringLiteral("ours "), QStringLiteral(" theirs"), QStringLiteral("OURS "),
                                 QStringLiteral(" THEIRS"), QStringLiteral("\nours at the end\ntheirs at the end")})
        EXPECT_TRUE(merged->text.contains(typed)) << typed.toStdString();
    EXPECT_EQ(merged->text.size(), base.size() + 5 + 7 + 5 + 7 + 16 + 18);
}

// Every line of a long page changed on both sides, in different words: one region by
// lines, merged word by word as a whole, not kept twice.
TEST(TextMerge, EveryLineOfALongPageChangedOnBothSidesInDifferentWords)
{
    QString base;
    for (int i = 0; base.size() < 1024 * 1024; ++i)
        base += QStringLiteral("Paragraph %1 tells a little more of the story, word after word.\n").arg(i);
    QString ours = base;
    ours.replace(QStringLiteral("story"), QStringLiteral("tale"));
    QString theirs = base;
    theirs.replace(QStringLiteral("word after word"), QStringLiteral("line by line"));
    QString expected = ours;
    expected.replace(QStringLiteral("word after word"), QStringLiteral("line by line"));

    const auto merged = text_merge::merge(base, ours, theirs);
    ASSERT_TRUE(merged.has_value());
    EXPECT_TRUE(merged->clean);
    EXPECT_EQ(merged->text.size(), expected.size());
    EXPECT_TRUE(merged->text == expected);
}

TEST(TextMerge, AWholePageRewrittenOnBothSidesKeepsBoth)
{
    QString base, ours, theirs;
    for (int i = 0; i < 150000; ++i) {
        base += QStringLiteral("b%1 ").arg(i);
        ours += QStringLiteral("o%1 ").arg(i);
        theirs += QStringLiteral("t%1 ").arg(i);
    }
    const auto merged = text_merge::merge(base, ours, theirs);
    ASSERT_TRUE(merged.has_value());
    EXPECT_TRUE(merged->text.contains(ours));
    EXPECT_TRUE(merged->text.contains(theirs));
    EXPECT_FALSE(merged->clean);
}

TEST(TextMerge, ACaretKeepsItsPlaceInTheMergedText)
{
    const QString before = QStringLiteral("one\ntwo\nthree");
    // Text before the caret, after it, and on both sides of it.
    EXPECT_EQ(text_merge::mapPosition(before, QStringLiteral("one\ntwo\nthree\nfour"), 5), 5);
    EXPECT_EQ(text_merge::mapPosition(before, QStringLiteral("zero\none\ntwo\nthree"), 5), 10);
    EXPECT_EQ(text_merge::mapPosition(before, QStringLiteral("zero\none\ntwo\nthree\nfour"), 6), 11);
    EXPECT_EQ(text_merge::mapPosition(before, QStringLiteral("x"), 13), 1);
}

// Whether a text another machine pushed still holds what this one added: one case per
// way the other text can hold it or lack it.
TEST(TextMerge, KeepsAdditionsTellsWhetherAnotherTextStillHoldsWhatWasAdded)
{
    const struct {
        const char *name;
        const char *base;
        const char *changed;
        const char *other;
        bool kept;
    } rows[] = {
        {"nothing added", "Opening", "Opening", "Something else", true},
        {"only deleted", "Opening\nold line", "Opening", "Opening\nold line\nB one", true},
        {"only spaces added", "a b", "a  b\n", "a b c", true},
        {"lines pushed over", "Opening", "Opening\nA one\nA two", "Opening\nB one", false},
        {"lines merged in, more beside them", "Opening", "Opening\nA one\nA two", "Opening\nA one\nA two\nB one", true},
        {"lines merged in after the other's", "Opening", "Opening\nA one\nA two", "Opening\nB one\nA one\nA two", true},
        {"one of two lines taken out", "Opening", "Opening\nA one\nA two", "Opening\nA one\nB one", false},
        {"a word pushed over", "The cat sat.", "The black cat sat.", "The cat sat on the mat.", false},
        {"a word merged in", "The cat sat.", "The black cat sat.", "The black cat sat on the mat.", true},
        {"a word changed there", "The cat sat.", "The black cat sat.", "The white cat sat.", false},
        {"ideographs pushed over", "雨が降っていた。", "雨が降っていた。Aは歩いた。", "雨が降っていた。Bは走った。", false},
        {"ideographs merged in", "雨が降っていた。", "雨が降っていた。Aは歩いた。", "雨が降っていた。Bは走った。Aは歩いた。",
         true},
        {"a title pushed over", "Draft", "Draft two", "Draft", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text_merge::keepsAdditions(QString::fromUtf8(row.base), QString::fromUtf8(row.changed),
                                             QString::fromUtf8(row.other)),
                  row.kept);
    }
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_FALSE(text_merge::keepsAdditions(QStringLiteral("a"), QStringLiteral("a b"), withNul))
        << "what cannot be told counts as lacking";
}

// On a long page the additions are found by a diff, not by a search for their text: a
// line that also stands elsewhere in the other text is still missed where it was added.
TEST(TextMerge, KeepsAdditionsOnALongPageLooksWhereTheAdditionsWere)
{
    QString base;
    for (int i = 0; base.size() < 256 * 1024; ++i)
        base += QStringLiteral("Paragraph %1 tells a little more of the story.\n").arg(i);
    QString changed = base;
    changed.insert(base.indexOf(QLatin1Char('\n'), 1000) + 1, QStringLiteral("Again.\n"));
    changed += QStringLiteral("Again.\n");
    QString mergedThere = changed;
    const QString fromThere = QStringLiteral("From the other machine.\n");
    mergedThere.insert(mergedThere.indexOf(QLatin1Char('\n'), 200000) + 1, fromThere);
    QString pushedOver = base;
    pushedOver.insert(pushedOver.indexOf(QLatin1Char('\n'), 200000) + 1, fromThere);
    pushedOver += QStringLiteral("Again.\n");
    EXPECT_TRUE(text_merge::keepsAdditions(base, changed, mergedThere));
    EXPECT_FALSE(text_merge::keepsAdditions(base, changed, pushedOver));
}
