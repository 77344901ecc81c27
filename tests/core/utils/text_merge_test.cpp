#include "core/utils/text_merge.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <vector>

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
        // Ours took the words of the last line out and kept its line break; theirs edited
        // the line before, whose text ends with a line break too: ours' stays.
        TextMergeCase{"aLineBreakKeptAfterTheOtherSidesEditedLine", "It was late.\nWe left.", "It was late.\n",
                      "It was very late.\nWe left.", "It was very late.\n", true},
        // Ours replaced a blank line, theirs took out the final line break: the merge does
        // both (ours' text does not hold theirs' change, whatever a diff of the two finds).
        TextMergeCase{"aBlankLineReplacedAndTheLastBreakTakenOut", "We sat on the bench。\n\n去。\n",
                      "We sat on the bench, quietly, 去。\n", "We sat on the bench。\n\n去。",
                      "We sat on the bench, quietly, 去。", true},
        // Both took a doubled word out, each side's diff finding it in its own way: one
        // word stays.
        TextMergeCase{"aDoubledWordTakenOutOnBothSides", "I saw the the cat.\nIt ran.", "I saw the cat.\nIt ran fast.",
                      "Then I saw the cat.\nIt ran.", "Then I saw the cat.\nIt ran fast.", true},
        TextMergeCase{"aDoubledCharacterTakenOutOnBothSides", "我们去去公园。\n雨。", "我们去公园。\n下雨。",
                      "今天我们去公园。\n雨。", "今天我们去公园。\n下雨。", true},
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
        TextMergeCase{"emojiAreWords", "x 😀 y", "x 😀😀 y", "x 😀 y z", "x 😀😀 y z", true},
        // Two sentences typed at one place stay whole, ours first, their shared words twice.
        TextMergeCase{"sentencesTypedAtOnePlace", "It was late.", "It was late. We left.", "It was very late. We stayed.",
                      "It was very late. We left. We stayed.", false},
        TextMergeCase{"chineseSentencesTypedAtOnePlace", "我们去公园。", "我们去公园。他跑了。", "我们去公园。她走了。",
                      "我们去公园。他跑了。她走了。", false},
        // Text between two conflicts stays once.
        TextMergeCase{"untouchedWordBetweenConflicts", "a b c", "a X b Y c", "a Z b W c", "a X Z b Y W c", false},
        // Theirs already holds our words (pushed over our push): they are not written twice.
        TextMergeCase{"theirsAlreadyHoldsOurs", "a b", "X a b", "Y X a b", "Y X a b", true},
        TextMergeCase{"oursAlreadyHoldsTheirs", "a b", "X Y a b", "Y a b", "X Y a b", true},
        // Typed into one word on both sides, at one place.
        TextMergeCase{"typedMidWordAtOnePlace", "p2mid2", "p2mAAA1 id2", "p2mBBB2 id2", "p2mAAA1 BBB2 id2", false},
        TextMergeCase{"typedMidWordApart", "one p2mid2 two", "one p2mAAA1 id2 two", "one p2mid2 BBB2 two",
                      "one p2mAAA1 id2 BBB2 two", true},
        // A deleted range stays deleted; what the other side typed inside it survives.
        TextMergeCase{"typedInsideWhatTheOtherDeleted", "keep this sentence here.", "keep here.",
                      "keep this long sentence here.", "keep long here.", false},
        TextMergeCase{"deletedOnBothSides", "a b c d e", "a d e", "a b e", "a e", true},
        // Line breaks of either kind, kept as the sides typed them.
        TextMergeCase{"crlfLinesOnBothSides", "one\r\ntwo\r\n", "one\r\nA\r\ntwo\r\n", "one\r\ntwo\r\nB\r\n",
                      "one\r\nA\r\ntwo\r\nB\r\n", true},
        TextMergeCase{"crlfSameLineOnBothSides", "one two\r\nthree", "one X two\r\nthree", "one two Y\r\nthree",
                      "one X two Y\r\nthree", true},
        TextMergeCase{"crlfLinesAppendedOnBothSides", "Opening\r\n", "Opening\r\nours\r\n", "Opening\r\ntheirs\r\n",
                      "Opening\r\nours\r\ntheirs\r\n", false},
        TextMergeCase{"mixedLineEnds", "a\r\nb\nc", "a\r\nA\r\nb\nc", "a\r\nb\nB\nc", "a\r\nA\r\nb\nB\nc", true},
        // What a walk with two programs did: mid-line and at the end on one, at the end on the
        // other; every typed run once.
        TextMergeCase{"offlineOnBothPrograms", "Offline one.\nOffline two.\n",
                      "Offline A one.\nOffline two.\nOffline three A.\n", "Offline one.\nOffline two.\nOffline three C.\n",
                      "Offline A one.\nOffline two.\nOffline three A.\nOffline three C.\n", false},
        // A run whose own line breaks, spaces or "。" a diff can match to the base (text its
        // side deleted around it) stays whole: the other side's run is written beside it,
        // not inside it, also when a merge of the two is merged again.
        TextMergeCase{"runWithALineBreakOverADeletion", "dog.\nleft was on.", "dog.[O\n O] on.", "dog.\n[T] on.",
                      "dog.[O\n O][T] on.", false},
        TextMergeCase{"runWithALineBreakOverADeletedWord", "\r\nthe a.", "[O \r\n omega xiO]\r\nthe.",
                      "\r\nthe[T zeta\r\nT] a.", "[O \r\n omega xiO]\r\nthe[T zeta\r\nT].", false},
        TextMergeCase{"runWithBlankLinesOverADeletion", "走公。\r\n\r\n园", "走[O\r\n\r\nO]\r\n园",
                      "走[T戊。T]公。\r\n\r\n园", "走[T戊。T][O\r\n\r\nO]\r\n园", false},
        TextMergeCase{"runWithMarksMergedAgain", "他。\n。公们了去他。", "他们了", "他[T\r\n。。T]们了",
                      "他[T\r\n。。T]们了", true},
        // Two runs of ours around marks and line breaks their side deleted, merged again:
        // the marks kept between the runs are not taken for typed, so theirs holds ours.
        TextMergeCase{"runsAroundMarksTheOtherDeletedMergedAgain", "去。\r\n。。\n\n", "去。[O甲O]\r\n。。\n[P\r\n。P]\n",
                      "去[O甲O]\n[P\r\n。P]\n", "去[O甲O]\n[P\r\n。P]\n", true},
        // Where the other side's text holds a passage this side deleted because of the
        // same character repeated (and holds it just where the sides disagree), the
        // deletion stays: no character either side took out comes back.
        TextMergeCase{"aRepeatedCharacterDeletedBesideTheOthersRun", "我我。", "我", "[T。乙\nT]我我", "[T。乙\nT]我",
                      true},
        TextMergeCase{"deletionsOfRepeatedCharactersOnBothSides", "了雨他跑他。", "了雨他", "了雨跑他。", "了雨", true},
        // A line the other side only took a character out of, next to a line this side
        // wrote on: what is left of it is not taken for a copy of this side's line.
        TextMergeCase{"aLineNextToTheOthersEditedLineKeepsWhatWasLeft", "跑。\n他跑。", "跑。我们\n他跑。", "跑。\n跑。",
                      "跑。我们\n跑。", true},
        // The same word typed on both sides in two lines is two runs: neither is taken for
        // a copy of the other.
        TextMergeCase{"theSameWordTypedAtTheEndOfTwoLines", "Line from two.\nLine from one.",
                      "Line from two.\nLine from one.ZZ", "Line from two.ZZ\nLine from one.",
                      "Line from two.ZZ\nLine from one.ZZ", true},
        TextMergeCase{"theSameWordTypedInTwoNeighbouringLines", "It rained.\nWe left.\nThe end.",
                      "It rained.\nWe left very.\nThe end.", "It rained very.\nWe left.\nThe end.",
                      "It rained very.\nWe left very.\nThe end.", true},
        // A line one side emptied, with a blank line or the page's end between it and what
        // that side typed after: the other side's words typed further on stay where they
        // were typed, not at the emptied line.
        TextMergeCase{"aWordTypedBelowALineTheOtherEmptiedStaysInItsLine", "Title.\nThe cat sat.\n",
                      "\nThe cat sat.\nMore.", "Title.\nThe cat sat down.\n", "\nThe cat sat down.\nMore.", true},
        TextMergeCase{"aCharacterTypedBelowALineTheOtherEmptiedStaysInItsLine", "了他。\n雨雨。\n", "\n雨雨。\n晴",
                      "了他。\n雨停雨。\n", "\n雨停雨。\n晴", true},
        TextMergeCase{"aSentenceTypedAtTheEndStaysThereBesideTheOthersDeletions",
                      "We left at dawn.\nIt rained.\n\nThe road was long and wet.\nWe sang.\n",
                      "We left at dawn.\nIt rained hard.\n\nThe road was long and wet.\nWe sang. The end.",
                      "We left at dawn.\n\n\nThe road was long and.\nWe sang",
                      "We left at dawn.\n hard.\n\nThe road was long and.\nWe sang The end.", false},
        // The other side's line diff kept a line equal to one further down and read the
        // lines above it as deleted and typed again: a word typed into one of them stays in
        // its line.
        TextMergeCase{"aWordTypedInALineTheOthersLineDiffReadAsMovedStaysInItsLine", "Go on.\nNo, stay.\n\n\nNo.\n",
                      "Go on.\nNo, please stay.\n\n\nNo.\n", "No.\nNo, I stay.No.\n", "No.\nNo, please I stay.No.\n",
                      false},
        // A word typed after the space of a word the other side deleted keeps the space
        // before it.
        TextMergeCase{"aWordTypedAfterTheSpaceOfAWordTheOtherDeleted", "He said no.\nShe left.",
                      "He said.\nShe left.", "He said softly no.\nShe left.", "He said softly.\nShe left.", false},
        // Spaces kept by chance weigh nothing beside a word: a word typed before "stone"
        // stays before it, next to the double space the other side left.
        TextMergeCase{"aWordTypedBeforeAWordBesideTheOthersDoubleSpaceStaysThere", "By the old stone wall.\n",
                      "By the old grey stone wall.\n", "By the  stone \nAnd then it rained.\n",
                      "By the  grey stone \nAnd then it rained.\n", true},
        // A sentence typed after one the other side deleted keeps its full stop, also when
        // the merge is merged again (the diff reads the stop as the deleted sentence's).
        TextMergeCase{"aSentenceTypedAfterOneTheOtherDeletedKeepsItsFullStopWhenMergedAgain",
                      "He came home. She was gone.\nThe end.", "He came home. \nThe end.",
                      "He came home. \nHe waited.\nThe end.", "He came home. \nHe waited.\nThe end.", true},
        // Both typed at the start of the last line, one of them a whole line: two lines, not
        // one side's words glued to the front of the other's line.
        TextMergeCase{"aLineTypedWhereTheOtherTypedWordsStaysALineOfItsOwn", "It rained.\n", "It rained.\nWe left",
                      "It rained.\nShe stayed.\n", "It rained.\nShe stayed.\nWe left", true},
        // What one side typed in a passage the other deleted stays, apart from what follows
        // the deletion by the space or line break that followed it; a line deleted before
        // a line that begins alike is deleted where it stood.
        TextMergeCase{"aSentenceTypedInALineTheOtherDeletedKeepsItsLineBreak", "A.\nRain fell on the roof.\nThe end.",
                      "A.\nRain fell on the roof. Loudly.\nThe end.", "A.\nThe end.", "A.\n Loudly.\nThe end.", false},
        TextMergeCase{"aWordTypedInASentenceTheOtherDeletedKeepsTheSpaceAfterIt",
                      "At the market. She bought bread and milk. The sun was warm.",
                      "At the market. She bought cheese and milk. The sun was warm.",
                      "At the market. The sun was warm.", "At the market. cheese The sun was warm.", false},
        // Where a mark, not a space, followed it, the last space this side kept in the rest
        // of the deletion stands between it and the next word.
        TextMergeCase{"aWordTypedBeforeAMarkInAPassageTheOtherDeletedStaysApartFromTheNextWord",
                      "She put it on the table, by the wall. Then she left.",
                      "She put it on the table there, by the wall. Then she left.", "She put it on the Then she left.",
                      "She put it on the  there Then she left.", false},
        // Both typed at the end of a line, ours going on to a new paragraph: theirs stays on
        // the line it was typed on, before ours.
        TextMergeCase{"wordsTypedAtALineEndStayOnItBeforeTheOthersNewParagraph", "The crew sang.\nNext.\n",
                      "The crew sang. B-end words.\nBravo paragraph.\nNext.\n", "The crew sang. Loudly.\nNext.\n",
                      "The crew sang. Loudly. B-end words.\nBravo paragraph.\nNext.\n", false},
        // A line typed at the end of lines one side rewrote, before a line the other side
        // broke in two: it stays before that line, not after its rewrite.
        TextMergeCase{"aLineTypedBeforeALineTheOtherSplitStaysBeforeIt", "One two.\nThree four.\nFive six seven.",
                      "One new two.\nThree four.\nFive\nsix seven.", "One two more.\nThree odd four.\nA line.\nFive six seven.",
                      "One new two more.\nThree odd four.\nA line.\nFive\nsix seven.", true},
        TextMergeCase{"aLineDeletedBeforeALineThatBeginsAlikeKeepsWhatWasTypedInItApart",
                      "Line one.\nLine two of the tale.\nLine three.", "Line one.\nLine two of the tale. Rewritten.\nLine three.",
                      "Line one.\nLine three.", "Line one.\n Rewritten.\nLine three.", false},
        // A space deleted between two words makes one new word of them: the words it kept are
        // not typed text, and what the other side deleted of them stays deleted.
        TextMergeCase{"aSpaceDeletedBetweenTwoWordsOneOfWhichTheOtherDeleted", "was dog.", "Now was ", "wasdog", "Now was",
                      true},
        // Two words each side's text holds apart stay apart, where each side kept a space
        // between them that the other side deleted: after a word one side typed, and
        // between two words both kept (before: "soontown", "onmat").
        TextMergeCase{"aWordTypedWhereTheOtherJoinedTwoWordsKeepsTheSpaceAfterIt", "Over the hill, town too.",
                      "Over the hill soon town too.", "Over the hilltown too.", "Over the hill soon town too.", false},
        TextMergeCase{"twoWordsEachSideKeptApartByASpaceTheOtherDeletedStayApart", "The cat sat on, the mat.",
                      "The cat sat on, mat.", "The cat sat onthe mat.", "The cat sat on mat.", true},
        // Both began a new line at one place: each keeps its line break (before: "Ours
        // here.Theirs here.").
        TextMergeCase{"newLinesBothBeganAtOnePlaceStayTwoLines", "We sang. Then rain fell.",
                      "We sang.\nOurs here. Then rain fell.", "We sang.\nTheirs here. Then rain fell.",
                      "We sang.\nOurs here.\nTheirs here. Then rain fell.", false},
        TextMergeCase{"newLinesBothBeganAtOnePlaceStayTwoLinesInChinese", "我们去公园。他跑了。",
                      "我们去公园。\n甲乙。他跑了。", "我们去公园。\n丙丁。他跑了。", "我们去公园。\n甲乙。\n丙丁。他跑了。",
                      false},
        // Ours rewrote the first word of a line, theirs typed a line before it: the line
        // comes first, the rewritten line stays whole (before: "New A new line.\n start of
        // line two.").
        TextMergeCase{"aLineTypedBeforeALineWhoseFirstWordTheOtherRewroteStaysBeforeIt",
                      "Line one.\nOld start of line two.", "Line one.\nNew start of line two.",
                      "Line one.\nA new line.\nOld start of line two.", "Line one.\nA new line.\nNew start of line two.",
                      true},
        TextMergeCase{"aLineTypedBeforeALineWhoseFirstWordTheOtherRewroteStaysBeforeItInChinese", "第一行。\n旧的第二行。",
                      "第一行。\n新的第二行。", "第一行。\n插入的一行。\n旧的第二行。", "第一行。\n插入的一行。\n新的第二行。", true},
        // Theirs holds ours' run after a double space (a merge of ours merged again): the
        // run is written once (before: "At which  soft new  soft wind").
        TextMergeCase{"aRunTheOthersTextHoldsAfterADoubleSpaceIsWrittenOnce",
                      "At which our wind end, light.\n\nFather came home.",
                      "At which  soft wind end now , light.\n\nFather came home.",
                      "At which new  soft wind now \n\n\nAnd then outside. came home.",
                      "At which new  soft wind now \n\n\nAnd then outside. came home.", true},
        // A word typed before a word the other side replaced comes before the replacement,
        // whichever side typed it (before: "The young very  man sat.").
        TextMergeCase{"aWordTypedBeforeAWordTheOtherReplacedComesFirst", "The old man sat.", "The young man sat.",
                      "The very old man sat.", "The very young man sat.", false},
        TextMergeCase{"aWordTypedBeforeAWordTheOtherReplacedComesFirstOnEitherSide", "The old man sat.",
                      "The very old man sat.", "The young man sat.", "The very young man sat.", false},
        // Ours typed over the first of two equal words, theirs took one of them out: the
        // same one goes (before: both, "She was extremely tired.").
        TextMergeCase{"aDoubledWordOneSideTypedOverAndTheOtherTookOutGoesOnce", "She was very very tired.",
                      "She was extremely very tired.", "She was very tired.", "She was extremely very tired.", false},
        // Ours took the words of the only line out, theirs typed a line before it and one
        // after: the words stay out (before: the merge was theirs, the line back).
        TextMergeCase{"aLineTakenOutStaysOutBesideLinesTheOtherTypedAroundIt", "Late that night we walked home.\n",
                      "\n", "\nIt rained. that night we walked home.\nWe slept.", "\nIt rained.\nWe slept.", false},
        // Both took a doubled word out, ours with the space before it, theirs leaving both
        // spaces: one of the two goes (before: both, "She said  was all.").
        TextMergeCase{"aDoubledWordBothTookOutWithDifferentSpacesLeavesTheOther", "She said that that was all.",
                      "She said that was all. The end.", "She said  that was all.", "She said that was all. The end.",
                      true},
        // Ours took a word out, theirs the word and the full stop after it: the stop stays out.
        TextMergeCase{"aFullStopTheOtherDeletedWithTheWordBeforeItStaysOut", "It was cold outside. Then we left.",
                      "It was cold. Then we left.", "It was cold Then we left.", "It was cold Then we left.", true},
        TextMergeCase{"aLineAfterTheOthersDeletedLineKeepsWhatWasLeft", "了。们走。\n去。\n去走。\n", "了。去。\n去走。\n",
                      "了。们走。\n去。\n去。\n", "了。去。\n去。\n", true}),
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

// What two machines do to a long chapter in a day: twenty edits each (words typed into
// paragraphs, words replaced, paragraphs added, one deleted), some in the same paragraphs. The
// budget of work is for texts too different to merge, never for this: it merges, keeps
// every edit, and the merge keeps what each side added.
TEST(TextMerge, ALongChapterWithTwentyEditsOnEachSideMerges)
{
    QStringList paragraphs;
    for (int i = 0; paragraphs.join(QLatin1Char('\n')).size() < 200 * 1024; ++i) {
        QString paragraph;
        for (int s = 0; s < 3 + i % 5; ++s)
            paragraph += QStringLiteral("Sentence %1 of paragraph %2 goes on a while. ").arg(s).arg(i);
        paragraphs.append(paragraph.trimmed());
    }
    const QString base = paragraphs.join(QLatin1Char('\n'));
    QStringList ours = paragraphs, theirs = paragraphs;
    QStringList typed;
    const qsizetype step = paragraphs.size() / 20;
    for (int e = 0; e < 20; ++e) {
        const qsizetype p = e * step + 1;
        const QString o = QStringLiteral("ours%1").arg(e);
        const QString t = QStringLiteral("theirs%1").arg(e);
        // Every fourth edit in the paragraph the other side edits too.
        ours[p].insert(ours[p].indexOf(QStringLiteral(" goes")) + 1, o + QLatin1Char(' '));
        const qsizetype q = e % 4 == 0 ? p : p + step / 2;
        switch (e % 3) {
        case 0:
            theirs[q] += QLatin1Char(' ') + t + QLatin1Char('.');
            break;
        case 1:
            theirs[q].replace(theirs[q].lastIndexOf(QStringLiteral("a while")), 7, t);
            break;
        default:
            theirs.insert(q, t + QStringLiteral(" stands alone."));
            break;
        }
        typed << o << t;
    }
    ours.removeAt(paragraphs.size() - 2);
    const QString oursText = ours.join(QLatin1Char('\n'));
    const QString theirsText = theirs.join(QLatin1Char('\n'));

    const auto merged = text_merge::merge(base, oursText, theirsText);
    ASSERT_TRUE(merged.has_value());
    for (const QString &run : typed)
        EXPECT_EQ(merged->text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(run))), 1) << run.toStdString();
    EXPECT_FALSE(merged->text.contains(paragraphs[paragraphs.size() - 2])) << "the deleted paragraph stays deleted";
    EXPECT_TRUE(text_merge::keepsAdditions(base, oursText, merged->text));
    EXPECT_TRUE(text_merge::keepsAdditions(base, theirsText, merged->text));
}

// Both sides rewrote a whole long page: too different to merge within the budget, so the
// caller keeps the author's text and the other side's as a version.
TEST(TextMerge, AWholePageRewrittenOnBothSidesIsNotMerged)
{
    QString base, ours, theirs;
    for (int i = 0; i < 150000; ++i) {
        base += QStringLiteral("b%1 ").arg(i);
        ours += QStringLiteral("o%1 ").arg(i);
        theirs += QStringLiteral("t%1 ").arg(i);
    }
    EXPECT_FALSE(text_merge::merge(base, ours, theirs).has_value());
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
        // "tonight.night." losing "night." reads as well as losing ".night".
        {"the word after an added one taken out", "back moon night.", "back moon\nAnd tonight.night.",
         "back\nAnd tonight.", true},
        {"the added one taken out with it", "back moon night.", "back moon\nAnd tonight.night.", "back\nAnd to.",
         false},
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

// A merge merged again with a side's text (the other machine's push over this one's)
// writes what that side typed once, also where the other typed right after it.
TEST(TextMerge, AMergeMergedAgainHoldsEachRunOnce)
{
    const struct {
        const char *base;
        const char *ours;
        const char *theirs;
    } rows[] = {
        {"a b", "X a b", "Y a b"},
        {"。她园。", "。«O2她她\r\n她O2»她园。«O1们们。。O1»", "。她«T4T4»园。"},
        {"It was late.", "It was late. We left.", "It was very late. We stayed."},
        {"Offline one.\nOffline two.", "Offline A one.\nOffline two.\nOffline three A.",
         "Offline one.\nOffline two.\nOffline three C."},
        // The merge's diffs match a run's "。", "\r\n" or word by chance elsewhere than ours.
        {"跑园我。\n们。\n\n", "跑园我«O1丙。丁O1»\n\n", "跑园«T3\n丙\n。T3»我。«T4己T4»\n们。\n\n"},
        {"mat园 a.\r\n\r\n了 late on。", "mat园 «O1 kappaO1»a.\r\n\r\n«O2己 nu。己O2» late on。",
         "mat园«T3。T3»\r\n了 late on。"},
        {"a mat sat the, cat on, We.\r\n", "a mat satthe, «O1 xi\r\n\r\n O1»cat onWe.\r\n",
         "a mat «T2  zeta T2»sat the, cat on, We.\r\n"},
        {"了, a on the他.\r\n了了 a dog mat.\r\nlate我 cat。", "了, a on the«O1\r\n。 nuO1»\r\n了了 a dog mat.\r\nlate我 cat。",
         "了, a on t«T3。T3»he他.\r\n«T4甲\r\n丙。T4»了了 a dog «T5\r\n。丁丁T5»我 cat。"},
        // The diff of the base to the merge matches a "." of our run to the one after it.
        {"a.\nb.\n", "a«X..X».\nb.\n", "a."},
        // The merge put our run typed inside their replaced words after their run; the
        // diff of the base to the merge finds it inside that longer run.
        {"the cat We cat It.", "the «A»cat We «B».", "the«C\n\nC»We «D x \nD»cat It."},
        {"a\nb c d.\n\ne.\n", "\n\nb c «O»\ne.\n", "a\nb c d «T.\nT».\n\ne.\n"},
        {"\n了。\n公去们去。\n\n园去。\n", "\n\n公去«O2»\n园«O1»去。\n", "\n了。\n公去们«T4。\nT4»去。\n\n园«T3。\nT3»去。\n"},
        // The copy of our word the merge merged again would write comes with a space of
        // its own: still a copy.
        {"At could story.\n", "At  soon story then anyway..\n", "At tonight there  could\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.ours);
        const QString base = QString::fromUtf8(row.base);
        const QString ours = QString::fromUtf8(row.ours);
        const auto merged = text_merge::merge(base, ours, QString::fromUtf8(row.theirs));
        ASSERT_TRUE(merged.has_value());
        const auto again = text_merge::merge(base, ours, merged->text);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->text.toStdString(), merged->text.toStdString());
    }
}

// Where the first merge's diffs and the second's explain a run at different places, the
// merge merged again still writes each run typed («…») once and whole; the spaces around
// it may differ from the first merge's.
TEST(TextMerge, AMergeMergedAgainWritesARunPlacedApartOnce)
{
    const struct {
        const char *base;
        const char *ours;
        const char *theirs;
    } rows[] = {
        // The two diffs place one run at two neighbouring places: the other side's run ends
        // with what ours begins with, or both replaced one passage, one with a space more.
        {"was.\ncat dog a left, was left.\nthe left on, mat was, was the was.\nmat a on the on It the left.",
         "was.\ncat dog a left, was left.\nthe left on, mat was, was the was.\n«O1 \nO1»mat  on the on It the left.",
         "was.\ncat dog a left, was left.\nthe left on, mat was, was the\nmaton the on It the left."},
        {"a a sat left sat.\n", "a  leftsat.«O1 O1»", "asat left«T2 T2» sat.\n"},
        {"\r\n\nlate mat We, sat mat late was.\n", "\r\n\nlate  We«O2 nu kappaO2», sat mat late was.\n",
         "\r\n\nlate«T3  kappaT3»mat We, sat  was.\n"},
        {"on We sat mat.\r\n\r\n\r\na was left.\r\nwas We It, mat cat.\r\ndog dog cat late.\r\nIt.\r\n",
         "on We sat mat.\r\n\r\n\r\na was left.\r\nwas «O1   xi O1»mat cat.\r\n«O3 kappa zeta\r\nO3»dog d«O2  zeta\r\nO2»og cat "
         "late.\r\nIt.\r\n",
         "on We sat mat.\r\n\r\n\r\na was left.\r\nwas We It, mat cat.\r\ndog«T4\r\n   nuT4»cat late.\r\nIt.\r\n"},
        // The merge merged again is the merge with copies of its own runs written again,
        // next to themselves or elsewhere.
        {"mat.\nmat left.\nthe late a, was, on cat We.", "mat.\nmat left.\nthelate «O1O1», was, on cat We.",
         "mat.\nmat left«T3\n \n\nT3» late «T2T2»a, was, on cat We."},
        {"\r\n\r\nWe late on, was, late sat was.\r\n", "\r\n«O1 kappaO1»\r\nWelate on, was, late sat was.\r\n",
         "«T3 nu  nuT3»\r\n\r\n«T4\r\n \r\nT4»We late«T2  xi\r\nT2»was, late sat was.\r\n"},
        {"dog We left the mat dog on.\r\nthe cat sat It.",
         "dog We left the mat dog on«O1 omega\r\n  nuO1»the catIt.«O2 xi omega zeta kappaO2»",
         "dog We left the mat dog «T3\r\n kappa\r\n\r\nT3».\r\nthe cat sat It."},
        {"dog.\nWe mat.", "dogWe «O1 zeta zeta xiO1»", "«T3 zeta T3»dog.\n«T4\n nu  T4»We mat."},
        // A run the first merge placed far from where ours typed it (theirs deleted its
        // place): the merge merged again holds it once.
        {"。。\r\n雨去。\r\n去。跑。\r\n们。\r\n我们他。\r\n\r\n", "。。\r\n雨去。\r\n去。跑。\r\n们。\r\n我«O1戊。乙O1»\r\n\r\n",
         "。。\r\n雨去。\r\n\r\n们。\r\n我们«T3甲\r\nT3»他。\r\n«T2戊T2»\r\n"},
        {"left雨。\ncat。\nthe mat cat a她。\n", "«O1O1»left雨。\ncat。\n«O3。 xiO3»the mat cat «O2 nu。。己O2»她。\n",
         "\ncat。\nthe mat cat a«T4。\n。T4»她。\n«T5\n omega\n omegaT5»"},
        {"园们他公。\n们。\n跑。\r\n他他我公。\r\n", "«O2戊\r\nO2»园们他公。\n们。\n跑。\r\n他他我公«O1甲\r\nO1»。\r\n",
         "园们他公。\n\n跑。\r\n他他我«T3T3»"},
        // The two diffs read the side's run with a "。" of the base before it or without:
        // the run the other side's change around it holds is written once.
        {"公雨。\n园了跑她了了走。\n走他去。\n", "公雨。\n园了跑她了了«O2丙\n丁O2»走。«O1甲丁。O1»。\n",
         "公雨。\n园了跑她了了走。\n走他«T3\nT3»去。\n"},
    };
    const QRegularExpression typedRun(QStringLiteral("«[^»]*»"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.ours);
        const QString base = QString::fromUtf8(row.base);
        const QString ours = QString::fromUtf8(row.ours);
        const QString theirs = QString::fromUtf8(row.theirs);
        const auto merged = text_merge::merge(base, ours, theirs);
        ASSERT_TRUE(merged.has_value());
        const auto again = text_merge::merge(base, ours, merged->text);
        ASSERT_TRUE(again.has_value());
        for (const QString &side : {ours, theirs})
            for (const auto &run : typedRun.globalMatch(side))
                EXPECT_EQ(again->text.count(run.captured()), 1) << run.captured().toStdString() << " in "
                                                                 << again->text.toStdString();
    }
}

namespace {

// A random page cut into pieces (words, spaces, punctuation, line breaks, halves of a
// word), and what one side did to it: runs typed between pieces, pieces deleted.
struct MergeFuzzPage {
    QStringList pieces;
    QString lineEnd;
};

struct MergeFuzzEdit {
    qsizetype at = 0;      // the piece before which it typed (or where it started deleting)
    qsizetype deleted = 0; // pieces deleted from `at`
    QString typed;
};

struct MergeFuzzSide {
    std::vector<MergeFuzzEdit> edits;
    QString text;
};

class MergeFuzzer {
public:
    explicit MergeFuzzer(quint32 seed) : random_(seed) {}

    MergeFuzzPage page(int script)
    {
        MergeFuzzPage p;
        const int ends = bounded(3);
        const auto lineEnd = [&] { return ends == 0 ? QStringLiteral("\n") : ends == 1 ? QStringLiteral("\r\n") : (bounded(2) ? QStringLiteral("\n") : QStringLiteral("\r\n")); };
        p.lineEnd = ends == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        const int lines = 1 + bounded(7);
        for (int l = 0; l < lines; ++l) {
            const int words = bounded(9);
            for (int w = 0; w < words; ++w)
                appendWord(p.pieces, script, w == 0);
            if (words > 0)
                p.pieces.append(script == 1 || (script == 2 && bounded(2)) ? QStringLiteral("。") : QStringLiteral("."));
            if (l + 1 < lines || bounded(2))
                p.pieces.append(lineEnd());
        }
        return p;
    }

    // Edits apart from one another, each at least two pieces from the next.
    MergeFuzzSide side(const MergeFuzzPage &p, QChar tag, int script, int &serial, const std::vector<MergeFuzzEdit> *near)
    {
        MergeFuzzSide s;
        const int count = 1 + bounded(3);
        std::set<qsizetype> used;
        for (int e = 0; e < count; ++e) {
            MergeFuzzEdit edit;
            // Half the time at or near the other side's place.
            if (near && !near->empty() && bounded(2))
                edit.at = std::clamp<qsizetype>((*near)[bounded(int(near->size()))].at + bounded(3) - 1, 0, p.pieces.size());
            else
                edit.at = bounded(int(p.pieces.size()) + 1);
            const int kind = bounded(4); // 0, 1: typed; 2: deleted; 3: replaced
            if (kind >= 2)
                edit.deleted = std::min<qsizetype>(1 + bounded(4), p.pieces.size() - edit.at);
            if (kind != 2 || edit.deleted == 0)
                edit.typed = run(tag, ++serial, script, p.lineEnd);
            // A deletion that could as well be placed a piece earlier or later (its ends
            // equal to their neighbours), or that cuts a word, has more than one right
            // merge: left out.
            if (edit.deleted > 0) {
                const qsizetype end = edit.at + edit.deleted;
                const auto letters = [&](qsizetype k) {
                    return k >= 0 && k < p.pieces.size() && p.pieces[k].front().isLetterOrNumber() &&
                           p.pieces[k].front().script() == QChar::Script_Latin;
                };
                if ((end < p.pieces.size() && p.pieces[edit.at] == p.pieces[end]) ||
                    (edit.at > 0 && p.pieces[edit.at - 1] == p.pieces[end - 1]) ||
                    (letters(edit.at - 1) && letters(edit.at)) || (letters(end - 1) && letters(end)))
                    continue;
            }
            bool apart = true;
            for (qsizetype u : used)
                apart = apart && (edit.at + edit.deleted + 2 <= u || u + 2 <= edit.at);
            if (!apart)
                continue;
            for (qsizetype k = edit.at; k <= edit.at + edit.deleted; ++k)
                used.insert(k);
            s.edits.push_back(edit);
        }
        std::sort(s.edits.begin(), s.edits.end(), [](const auto &a, const auto &b) { return a.at < b.at; });
        size_t next = 0;
        for (qsizetype i = 0; i <= p.pieces.size(); ++i) {
            qsizetype skip = 0;
            if (next < s.edits.size() && s.edits[next].at == i) {
                s.text += s.edits[next].typed;
                skip = s.edits[next].deleted;
                ++next;
            }
            if (skip > 0)
                i += skip - 1;
            else if (i < p.pieces.size())
                s.text += p.pieces[i];
        }
        return s;
    }

private:
    int bounded(int n) { return int(random_.bounded(quint32(std::max(n, 1)))); }

    void appendWord(QStringList &pieces, int script, bool first, bool typed = false)
    {
        static const QStringList latin{"the", "cat", "sat", "on", "mat", "a", "dog", "We", "left", "late", "was", "It"};
        static const QStringList cjk{"我", "们", "去", "公", "园", "他", "跑", "了", "她", "走", "雨", "。"};
        static const QStringList latinTyped{"zeta", "omega", "rho", "kappa", "nu", "xi"};
        static const QStringList cjkTyped{"甲", "乙", "丙", "丁", "戊", "己"};
        if (typed) {
            const bool chineseWord = script == 1 || (script == 2 && bounded(2));
            const QStringList &from = chineseWord ? cjkTyped : latinTyped;
            if (!chineseWord && !first)
                pieces.append(QStringLiteral(" "));
            pieces.append(from[bounded(int(from.size()))]);
            return;
        }
        const bool chinese = script == 1 || (script == 2 && bounded(2));
        if (chinese) {
            pieces.append(cjk[bounded(int(cjk.size()))]);
            return;
        }
        if (!first)
            pieces.append(bounded(6) ? QStringLiteral(" ") : QStringLiteral(", "));
        const QString word = latin[bounded(int(latin.size()))];
        // Now and then a word in two pieces, so that a side can type inside it.
        if (word.size() > 2 && !bounded(4)) {
            pieces.append(word.left(1));
            pieces.append(word.mid(1));
        } else {
            pieces.append(word);
        }
    }

    // A typed run: a tag of its own at each end, and between them new words with the
    // page's spaces, "。" and line breaks, which a diff may match by chance.
    QString run(QChar tag, int serial, int script, const QString &lineEnd)
    {
        const QString mark = QString(tag) + QString::number(serial);
        QString text = QStringLiteral("«") + mark;
        const int body = bounded(5);
        QStringList pieces;
        for (int i = 0; i < body; ++i) {
            switch (bounded(4)) {
            case 0:
                text += lineEnd;
                break;
            case 1:
                text += script == 0 ? QStringLiteral(" ") : QStringLiteral("。");
                break;
            default:
                pieces.clear();
                appendWord(pieces, script, false, true);
                text += pieces.join(QString());
            }
        }
        return text + mark + QStringLiteral("»");
    }

    QRandomGenerator random_;
};

} // namespace

// Thousands of random pages in Latin, Chinese and both, with LF, CRLF and mixed line ends,
// both sides editing the same paragraph and often the same place: every run typed is in
// the merge whole and once (neither cut, lost nor doubled); the identities hold.
TEST(TextMerge, RandomEditsOnBothSidesAreAllKeptOnce)
{
    MergeFuzzer fuzz(20261217);
    int failures = 0;
    for (int round = 0; round < 6000 && failures < 5; ++round) {
        const int script = round % 3;
        const MergeFuzzPage page = fuzz.page(script);
        const QString base = page.pieces.join(QString());
        int serial = 0;
        const MergeFuzzSide ours = fuzz.side(page, QLatin1Char('O'), script, serial, nullptr);
        const MergeFuzzSide theirs = fuzz.side(page, QLatin1Char('T'), script, serial, &ours.edits);
        const auto merged = text_merge::merge(base, ours.text, theirs.text);
        const auto shown = [](QString text) {
            return text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
        };
        // Each run whole and once: the exact text typed, its tags nowhere else. No edit of
        // the other side can cut it, since both sides type and delete only between pieces of
        // the base.
        const auto eachRunOnce = [&](const std::optional<text_merge::Merged> &m) {
            if (!m)
                return false;
            for (const MergeFuzzSide *side : {&ours, &theirs})
                for (const MergeFuzzEdit &e : side->edits) {
                    if (e.typed.isEmpty())
                        continue;
                    const QString tag = e.typed.mid(1, e.typed.indexOf(QRegularExpression(QStringLiteral("[^A-Z0-9]")), 1) - 1);
                    const qsizetype opened = m->text.count(QStringLiteral("«") + tag);
                    const qsizetype closed = m->text.count(tag + QStringLiteral("»"));
                    if (opened != 1 || closed != 1 || !m->text.contains(e.typed))
                        return false;
                }
            return true;
        };
        bool ok = eachRunOnce(merged);
        // The merge merged again with our text (a push over a push) neither loses nor
        // doubles a run.
        const auto again = ok ? text_merge::merge(base, ours.text, merged->text) : std::nullopt;
        ok = ok && eachRunOnce(again);
        ok = ok && text_merge::merge(base, ours.text, base)->text == ours.text &&
             text_merge::merge(base, base, theirs.text)->text == theirs.text &&
             text_merge::merge(base, ours.text, ours.text)->text == ours.text;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "round " << round << "\nbase [" << shown(base) << "]\nours [" << shown(ours.text)
                          << "]\ntheirs [" << shown(theirs.text) << "]\nmerged ["
                          << (merged ? shown(merged->text) : "none") << "]\nagain ["
                          << (again ? shown(again->text) : "none") << "]";
        }
    }
}
