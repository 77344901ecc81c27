/*
 * Checks the number a WordCountText holds and the text it shows, against fixed counts and against
 * the Helper functions, first at construction and then after updates.
 */
#include "app/widgets/word_count/word_count_text.h"
#include "core/utils/helper.h"

#include <gtest/gtest.h>

namespace {

// Joins n copies with single spaces; zero gives an empty string.
QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i) list << QStringLiteral("word");
    return list.join(' ');
}

TEST(WordCountText, CountsTheTextWithItsTargetAndPunctuationSetting)
{
    struct Case {
        const char *name;
        QString text;
        int target;
        bool punctuation;
        int count;
        QString shown;
    };
    // A target of 0 shows the bare count. "Hello, world!" has 2 words, and its 2 punctuation marks
    // make 4 when the flag is on. Each CJK character counts as one, so "你好 world" gives 3.
    const Case cases[] = {
        {"no target", words(120), 0, false, 120, "120"},
        {"a target", words(120), 480, false, 120, "120/480"},
        {"punctuation out", "Hello, world!", 0, false, 2, "2"},
        {"punctuation in", "Hello, world!", 0, true, 4, "4"},
        {"CJK and Latin", QStringLiteral("你好 world"), 0, false, 3, "3"},
        {"CJK run with a target", QStringLiteral("写作练习"), 1000, false, 4, "4/1000"},
        {"empty", "", 0, true, 0, "0"},
    };
    for (const Case &c : cases) {
        WordCountText label(c.text, c.target, c.punctuation);
        EXPECT_EQ(label.count(), c.count) << c.name;
        EXPECT_EQ(label.shownText(), c.shown) << c.name;
        // The label counts exactly as the landed counters do.
        const int expected = Helper::wordCount(c.text) + (c.punctuation ? Helper::tokenCount(c.text) : 0);
        EXPECT_EQ(label.count(), expected) << c.name;
    }
}

TEST(WordCountText, ThePunctuationFlagHoldsForTheLabelsLife)
{
    WordCountText label("Hello, world!", 0, false);
    label.updateWordCount("Hello, world! Again.");
    // Three words: the flag given at construction still keeps the punctuation out after an update.
    EXPECT_EQ(label.count(), 3);
    WordCountText fresh("Hello, world! Again.", 0, true);
    // The same text with the flag on adds its tokens to the 3 words.
    EXPECT_EQ(fresh.count(), 3 + Helper::tokenCount(QStringLiteral("Hello, world! Again.")));

    // A new target shows only with the next recount.
    label.setTarget(10);
    EXPECT_EQ(label.shownText(), "3");
    label.updateWordCount("one two");
    EXPECT_EQ(label.shownText(), "2/10");
}

}  // namespace
