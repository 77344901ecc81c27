/*
 * Checks the splitting of text into mark spans from three sides. A table pairs short texts with
 * the spans expected of them, random edits compare a span list patched in place with one built
 * afresh, and a long text bounds how wide a range one key may touch. Both the table and the random
 * edits go through a helper that writes spans as one line of text, so a mismatch can be read
 * directly from the failure message.
 */
#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Writes each span as kind, colon and the text it covers, joined by " | "; no spans give an empty
// string. The offsets are cut out of `text`, so it must be the very text the spans were made for.
QString describe(const QList<SpecialSpan> &spans, QStringView text)
{
    QStringList out;
    for (const auto &s : spans) {
        const char *kind = s.kind == SpecialTextKind::hashTag         ? "tag"
                           : s.kind == SpecialTextKind::bold          ? "bold"
                           : s.kind == SpecialTextKind::strikethrough ? "strike"
                                                                      : "image";
        // Both values go into one arg() call, so a "%1" or "%2" inside the covered text is not
        // taken for a placeholder.
        QString item = QStringLiteral("%1:%2").arg(QLatin1String(kind), text.sliced(s.start, s.length()).toString());
        if (!s.styled)
            item += QStringLiteral("(plain)");
        // The shown range includes the brackets: in "x ![cat](…" it runs from 3 to 8 and gives
        // "[cat]".
        if (s.kind == SpecialTextKind::imageLink && s.styled)
            item += QStringLiteral("[shown %1 link %2]")
                        .arg(text.sliced(s.shownStart, s.shownEnd - s.shownStart).toString(), s.link);
        out << item;
    }
    return out.join(QStringLiteral(" | "));
}

// `spans` is written in the format of describe(); an empty string expects no span at all.
struct TokenCase {
    const char *name;
    QString text;
    QString spans;
};

} // namespace

TEST(MarkTokenizer, SplitsTheMarksOfTheWholeText)
{
    // A broken run still reaches its end mark: in "**bo\nld** and **x**" it covers 0 to 9, so the
    // next pair opens at 14. Were it to end at the break, the "**" after "ld" would open a run and
    // make " and " bold instead of "x".
    const QList<TokenCase> cases = {
        {"hashtag up to its space", QStringLiteral("#tag more words"), QStringLiteral("tag:#tag ")},
        {"hashtag at the end stays plain", QStringLiteral("see #tag"), QStringLiteral("tag:#tag(plain)")},
        {"hashtag ends at a line break", QStringLiteral("#tag\nnext line"), QStringLiteral("tag:#tag\n")},
        {"hashtag at a paragraph's end, then CJK marks without spaces",
         QStringLiteral("The sky was bright. #draft\n\n今天**风平浪静**，~~暗~~流涌动。"),
         QStringLiteral("tag:#draft\n | bold:**风平浪静** | strike:~~暗~~")},
        {"a lone hash at a line's end is plain", QStringLiteral("a #\nb"), QStringLiteral("tag:#\n(plain)")},
        {"heading marks are one hashtag", QStringLiteral("## Title"), QStringLiteral("tag:## ")},
        {"bold", QStringLiteral("a **bold** b"), QStringLiteral("bold:**bold**")},
        {"bold broken by a line break is plain up to its end mark", QStringLiteral("**bo\nld**"),
         QStringLiteral("bold:**bo\nld**(plain)")},
        // The marks after a broken run pair as if it were plain text.
        {"the marks after a broken bold keep their pairs", QStringLiteral("**bo\nld** and **x**"),
         QStringLiteral("bold:**bo\nld**(plain) | bold:**x**")},
        {"the marks after a broken strikethrough keep their pairs", QStringLiteral("~~a\r\nb~~ and ~~x~~"),
         QStringLiteral("strike:~~a\r\nb~~(plain) | strike:~~x~~")},
        {"an unclosed bold ends with its paragraph", QStringLiteral("**open\n\nnext **b** #t "),
         QStringLiteral("bold:**open\n\n(plain) | bold:**b** | tag:#t ")},
        {"an unclosed strikethrough ends with its paragraph", QStringLiteral("~~open\r\n\r\n~~b~~"),
         QStringLiteral("strike:~~open\r\n\r(plain) | strike:~~b~~")},
        {"strikethrough", QStringLiteral("~~gone~~ now"), QStringLiteral("strike:~~gone~~")},
        {"an image link ends plain at a line break", QStringLiteral("![a](https://i.example\n/a.png) x"),
         QStringLiteral("image:![a](https://i.example\n(plain)")},
        {"image link shows its name",
         QStringLiteral("x ![cat](https://img.example/c.png) y"),
         QStringLiteral("image:![cat](https://img.example/c.png)[shown [cat] link https://img.example/c.png]")},
        {"image link with a space in its name is plain", QStringLiteral("![my cat](https://i.example/c.png)"),
         QStringLiteral("image:![my cat](https://i.example/c.png)(plain)")},
        {"image link without an address is plain", QStringLiteral("![cat](cat.png)"),
         QStringLiteral("image:![cat](cat.png)(plain)")},
        {"marks inside an open hashtag are its content", QStringLiteral("#a**b** c"), QStringLiteral("tag:#a**b** ")},
        {"a hash inside bold is bold", QStringLiteral("**a #b**"), QStringLiteral("bold:**a #b**")},
        {"unclosed bold runs to the end, plain", QStringLiteral("**open and #more "),
         QStringLiteral("bold:**open and #more (plain)")},
        {"a lone star or tilde is plain", QStringLiteral("a*b~c!d"), QString()},
        {"four tildes close at once", QStringLiteral("~~~~x"), QStringLiteral("strike:~~~~")},
        {"empty text", QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(MarkTokenizer::tokenize(c.text), c.text), c.spans) << c.name;
}

// Editing anywhere gives exactly the spans of tokenizing the edited text afresh.
TEST(MarkTokenizer, RetokenizingAnEditMatchesAFreshWalk)
{
    // Single stars, tildes and carriage returns are here so that neighbouring pieces, or an edit
    // between them, can form or split a "**", a "~~" or a "\r\n".
    const QStringList pieces = {
        QStringLiteral("#"), QStringLiteral("**"), QStringLiteral("~~"), QStringLiteral("!["),
        QStringLiteral("](https://i.example/a.png)"), QStringLiteral(")"), QStringLiteral(" "), QStringLiteral("\n"),
        QStringLiteral("\n\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
        QStringLiteral("word"), QStringLiteral("写作"), QStringLiteral("*"), QStringLiteral("~"),
        QStringLiteral("[n]"), QStringLiteral("!")};
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    // Changing the pieces or the order of the draws changes the rounds that follow.
    QRandomGenerator random(20240611);
    auto randomText = [&](int parts) {
        QString t;
        for (int i = 0; i < parts; ++i)
            t += pieces[random.bounded(int(pieces.size()))];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString before = randomText(random.bounded(1, 40));
        QList<SpecialSpan> spans = MarkTokenizer::tokenize(before);
        // The upper bound is exclusive, so the +1 lets an edit fall at the very end of the text.
        const int position = random.bounded(int(before.size()) + 1);
        // Capped by what follows the position: with 10 characters and position 8 it removes 0 to
        // 2.
        const int removed = random.bounded(std::min<int>(6, int(before.size()) - position) + 1);
        // About one edit in four inserts nothing; the others insert one or two pieces.
        const QString inserted = random.bounded(4) == 0 ? QString() : randomText(random.bounded(1, 3));
        QString after = before;
        after.replace(position, removed, inserted);

        // `spans` goes in as the list for `before` and is updated in place, while the text passed
        // is already the edited one.
        const auto [from, to] = MarkTokenizer::retokenize(spans, after, {position, removed, int(inserted.size())});
        const QList<SpecialSpan> fresh = MarkTokenizer::tokenize(after);
        ASSERT_EQ(describe(spans, after), describe(fresh, after))
            << "before: " << before.toStdString() << "\nafter: " << after.toStdString();
        // Compares more than the descriptions can: in "#a #a " a span at 0 and one at 3 read the
        // same.
        ASSERT_EQ(spans, fresh) << "offsets differ for " << after.toStdString();
        // The returned range must begin no later than the edit; it may be empty.
        ASSERT_LE(from, position);
        ASSERT_LE(from, to);
    }
}

// A key typed in a long marked text walks only the neighbourhood of the edit.
TEST(MarkTokenizer, AnEditTouchesOnlyItsNeighbourhood)
{
    const QString unit = QStringLiteral("Some **bold** words, a #tag and ~~old~~ ![pic](https://i.example/p.png) 文字. ");
    QString text = unit.repeated(2000);
    QList<SpecialSpan> spans = MarkTokenizer::tokenize(text);
    const int middle = int(unit.size()) * 1000 + 2; // inside "Some"
    // The 4000 spans behind this key all move by one, yet the range checked below must stay within
    // 4 characters.
    text.insert(middle, u'x');
    const auto [from, to] = MarkTokenizer::retokenize(spans, text, {middle, 0, 1});
    EXPECT_EQ(spans, MarkTokenizer::tokenize(text));
    EXPECT_LE(to - from, 4);

    // Typing inside bold re-walks that bold run only.
    const int inBold = int(unit.size()) * 500 + 8;
    // Falls between "b" and "o" of a bold word. The first key went in further on, so this offset
    // still holds, and `spans` carries that edit already.
    text.insert(inBold, u'y');
    const auto [bFrom, bTo] = MarkTokenizer::retokenize(spans, text, {inBold, 0, 1});
    EXPECT_EQ(spans, MarkTokenizer::tokenize(text));
    // The run is 9 characters long with the new key, so 16 leaves a little room around it.
    EXPECT_LE(bTo - bFrom, 16);
}
