#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/special_text/mark_highlighter.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

const QColor accent(0xFF70C1B3u);

// The format the highlighter gave the character at `position`.
QTextCharFormat formatAt(QTextDocument *doc, int position)
{
    const QTextBlock block = doc->findBlock(position);
    const int offset = position - block.position();
    for (const auto &range : block.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length)
            return range.format;
    return {};
}

class HighlighterTest : public ::testing::Test {
protected:
    void make(const QString &text)
    {
        editor = std::make_unique<Rozedizeru>(false, text, QStringLiteral("system"), QStringLiteral("medium"), [] {});
        editor->editor()->resize(700, 400);
        editor->editor()->show();
        // The opening is drawn at once, a long page's rest in idle slices.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->editor()->highlighter()->hasBacklog(); }, 5000));
    }
    QTextDocument *doc() const { return editor->controller()->document(); }
    RozedizeruTextField *field() const { return editor->editor()->textField(); }
    int x(int position) const
    {
        QTextCursor c(doc());
        c.setPosition(position);
        return field()->cursorRect(c).x();
    }
    void type(int position, const QString &text)
    {
        QTextCursor c = field()->textCursor();
        c.setPosition(position);
        field()->setTextCursor(c);
        for (QChar ch : text) {
            if (ch == u'\n')
                QTest::keyClick(field(), Qt::Key_Return);
            else
                QTest::keyClicks(field(), QString(ch));
        }
        QCoreApplication::processEvents();
    }

    std::unique_ptr<Rozedizeru> editor;
};

} // namespace

TEST_F(HighlighterTest, MarksHaveTheirWeightColourAndLines)
{
    const QString text = QStringLiteral("a **bold** #tag and ~~old~~ plain");
    make(text);
    // Marks are text: drawn in the accent made for text on the look's surface.
    const QColor accent = currentTokens().accentText;

    EXPECT_EQ(formatAt(doc(), text.indexOf(QStringLiteral("bold"))).fontWeight(), 600);
    EXPECT_EQ(formatAt(doc(), text.indexOf(QStringLiteral("**"))).fontWeight(), 600) << "marks drawn with their text";
    EXPECT_EQ(formatAt(doc(), text.indexOf(QStringLiteral("#tag"))).foreground().color(), accent);
    EXPECT_EQ(formatAt(doc(), text.indexOf(QStringLiteral("#tag")) + 4).foreground().color(), accent)
        << "the closing space belongs to the hashtag";
    EXPECT_TRUE(formatAt(doc(), text.indexOf(QStringLiteral("~~old")) + 2).fontStrikeOut());
    EXPECT_FALSE(formatAt(doc(), text.indexOf(QStringLiteral("plain"))).hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(formatAt(doc(), text.indexOf(QStringLiteral("and"))).hasProperty(QTextFormat::ForegroundBrush));

    // Typing a line break into the bold run draws it plain; taking it out again, bold.
    type(text.indexOf(QStringLiteral("ld")), QStringLiteral("\n"));
    EXPECT_NE(formatAt(doc(), 5).fontWeight(), 600);
    field()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(formatAt(doc(), 5).fontWeight(), 600);
}

TEST_F(HighlighterTest, HiddenPartsOfAnImageLinkTakeNoWidth)
{
    const QString text = QStringLiteral("see ![cat](https://img.example/cat.png) here");
    make(text);
    const int bang = text.indexOf(u'!');
    const int name = text.indexOf(u'[');
    const int nameEnd = text.indexOf(u']') + 1;
    const int end = text.indexOf(u')') + 1;

    EXPECT_EQ(formatAt(doc(), name + 1).foreground().color(), currentTokens().accentText);
    EXPECT_TRUE(formatAt(doc(), name + 1).fontUnderline());
    EXPECT_LE(std::abs(x(name) - x(bang)), 1) << "the '!' takes no width";
    EXPECT_LE(std::abs(x(end) - x(nameEnd)), 1) << "the address takes no width";
    EXPECT_GT(x(nameEnd) - x(name), 10) << "the name is shown";

    QString tapped;
    field()->onImageTap = [&](const QString &url) { tapped = url; };
    const QRect nameRect = field()->cursorRect([&] {
        QTextCursor c(doc());
        c.setPosition(name + 2);
        return c;
    }());
    QTest::mouseClick(field()->viewport(), Qt::LeftButton, Qt::NoModifier, nameRect.center());
    EXPECT_EQ(tapped, QStringLiteral("https://img.example/cat.png"));
}

// A hashtag ends with its paragraph: the next paragraphs keep their own marks, CJK text
// written without spaces included.
TEST_F(HighlighterTest, AHashtagEndsWithItsParagraph)
{
    const QString first = QStringLiteral("The sky was bright. #draft");
    make(first);
    const QColor accent = currentTokens().accentText;
    const int tag = int(first.indexOf(u'#'));
    EXPECT_FALSE(formatAt(doc(), tag + 1).hasProperty(QTextFormat::ForegroundBrush)) << "open at the end: plain";
    type(int(first.size()), QStringLiteral("\n\n"));
    EXPECT_EQ(formatAt(doc(), tag + 1).foreground().color(), accent) << "closed by the line break";

    const QString chinese = QStringLiteral("今天**风平浪静**，~~暗~~流涌动。");
    QInputMethodEvent commit;
    commit.setCommitString(chinese);
    QCoreApplication::sendEvent(field(), &commit);
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->getContent(), first + QStringLiteral("\n\n") + chinese);

    const int at = int(first.size()) + 2;
    EXPECT_EQ(formatAt(doc(), int(first.size()) - 1).foreground().color(), accent);
    for (const int offset : {0, 1, int(chinese.indexOf(u'，')), int(chinese.indexOf(u'流'))}) {
        const QTextCharFormat plain = formatAt(doc(), at + offset);
        EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush)) << "drawn as a hashtag at " << offset;
        EXPECT_FALSE(plain.hasProperty(QTextFormat::FontWeight)) << offset;
        EXPECT_FALSE(plain.fontStrikeOut()) << offset;
    }
    EXPECT_EQ(formatAt(doc(), at + int(chinese.indexOf(u'风'))).fontWeight(), 600);
    EXPECT_EQ(formatAt(doc(), at + int(chinese.indexOf(QStringLiteral("**")))).fontWeight(), 600);
    EXPECT_TRUE(formatAt(doc(), at + int(chinese.indexOf(u'暗'))).fontStrikeOut());

    // A space typed later in the next paragraph leaves the hashtag as it is.
    type(at + 1, QStringLiteral(" "));
    EXPECT_EQ(formatAt(doc(), tag + 1).foreground().color(), accent);
    EXPECT_FALSE(formatAt(doc(), at).hasProperty(QTextFormat::ForegroundBrush));
}

// A bold run broken by a line break is drawn plain up to its end mark on the next
// line, and the marks after it keep their pairs: typed in, as opened.
TEST_F(HighlighterTest, ABoldRunBrokenByALineBreakLeavesTheLaterMarksPaired)
{
    const QString text = QStringLiteral("**bold** and **x**");
    make(text);
    type(4, QStringLiteral("\n"));
    ASSERT_EQ(editor->getContent(), QStringLiteral("**bo\nld** and **x**"));
    const int and_ = int(editor->getContent().indexOf(QStringLiteral(" and ")));
    for (int offset : {0, 2, 5, and_ + 1})
        EXPECT_NE(formatAt(doc(), offset).fontWeight(), 600) << offset;
    EXPECT_EQ(formatAt(doc(), int(editor->getContent().indexOf(u'x'))).fontWeight(), 600);
}

// The marks are drawn outside an edit: before the field lays the page out, in the idle
// slices of a long page and for a new look. None of that may make the next key a change
// of the whole page (read, counted, marked and laid out anew: a quarter of a second on a
// long page).
TEST_F(HighlighterTest, TheFirstKeyAfterOpeningIsAChangeOfThatKeyAlone)
{
    struct Case {
        const char *name;
        int lines;        // a long page has its rest drawn in idle slices
        bool newAccent;   // a change of look draws every block again
    } cases[] = {
        {"a short page", 40, false},
        {"a long page, after its idle slices", 3000, false},
        {"a long page, after a new look", 3000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        for (int i = 0; i < c.lines; ++i)
            text += QStringLiteral("line %1 with **bold**, #tag and ~~old~~ words\n").arg(i);
        make(text);
        if (c.lines > 40)
            ASSERT_GT(text.size(), MarkHighlighter::openingSpan + MarkHighlighter::sliceSpan);
        if (c.newAccent) {
            editor->editor()->highlighter()->setAccent(QColor(Qt::red));
            QCoreApplication::processEvents();
        }
        std::vector<TextChange> changes;
        std::vector<std::pair<int, int>> marked;
        QObject::connect(editor->controller()->editorText(), &EditorText::textChanged, field(),
                         [&](TextChange change, bool) { changes.push_back(change); });
        QObject::connect(editor->controller()->editorText(), &EditorText::marksChanged, field(),
                         [&](int from, int to, TextChange) { marked.emplace_back(from, to); });

        // Past the opening on a long page: where the slices drew.
        const int line = c.lines > 40 ? c.lines - 20 : 20;
        const int at = text.indexOf(QStringLiteral("words"), text.indexOf(QStringLiteral("line %1 ").arg(line)));
        type(at, QStringLiteral("a"));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].position, at);
        EXPECT_EQ(changes[0].removed, 0);
        EXPECT_EQ(changes[0].added, 1);
        ASSERT_EQ(marked.size(), 1u);
        const QTextBlock block = doc()->findBlock(at);
        EXPECT_GE(marked[0].first, block.position());
        EXPECT_LE(marked[0].second, block.position() + block.length());
        EXPECT_FALSE(editor->editor()->highlighter()->hasBacklog());
        EXPECT_EQ(editor->getContent(), QString(text).insert(at, u'a'));
        EXPECT_TRUE(doc()->isModified()) << "the key, not the formats, made the page modified";
    }
}

// Where an edit changed the look before its position, found by walking two blocks'
// format lists side by side: against the format of every offset compared one by one.
TEST(MarkHighlighterFormatsTest, FirstDifferenceIsTheFirstOffsetWhoseFormatChanged)
{
    QTextCharFormat bold;
    bold.setFontWeight(600);
    QTextCharFormat tag;
    tag.setForeground(accent);
    QTextCharFormat strike;
    strike.setFontStrikeOut(true);
    using Ranges = QList<QTextLayout::FormatRange>;
    auto r = [](int start, int length, const QTextCharFormat &f) { return QTextLayout::FormatRange{start, length, f}; };
    struct Case {
        const char *name;
        Ranges before;
        Ranges after;
        int limit;
        int expected;
    };
    const QList<Case> cases = {
        {"the same marks", {r(0, 4, bold), r(10, 3, tag)}, {r(0, 4, bold), r(10, 3, tag)}, 20, -1},
        {"none before or after", {}, {}, 20, -1},
        {"a mark closed: bold from its opening", {}, {r(5, 9, bold)}, 20, 5},
        {"a mark opened: plain again from it", {r(5, 9, bold)}, {}, 20, 5},
        {"marks alike up to one that grew", {r(0, 2, tag), r(4, 3, bold)}, {r(0, 2, tag), r(4, 6, bold)}, 20, 7},
        {"the change at the limit is not before the edit", {r(0, 2, tag)}, {r(0, 2, tag), r(8, 3, bold)}, 8, -1},
        {"a mark of another kind over the same characters", {r(3, 4, bold)}, {r(3, 4, strike)}, 20, 3},
        {"ranges that meet", {r(0, 3, bold), r(3, 3, tag)}, {r(0, 3, bold), r(3, 3, bold)}, 20, 3},
        {"the same look cut into other ranges", {r(0, 6, bold)}, {r(0, 2, bold), r(2, 4, bold)}, 20, -1},
        {"an empty range", {r(2, 0, bold)}, {}, 20, -1},
        {"out of order (an input method's formats)", {r(6, 2, tag), r(0, 3, bold)}, {r(0, 3, bold), r(6, 2, strike)}, 20,
         6},
        {"overlapping: the first range holding an offset counts", {r(0, 6, bold), r(2, 2, tag)}, {r(0, 6, bold)}, 20, -1},
    };
    auto formatAt = [](const Ranges &list, int offset) {
        for (const auto &range : list)
            if (offset >= range.start && offset < range.start + range.length)
                return range.format;
        return QTextCharFormat();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int oneByOne = -1;
        for (int offset = 0; offset < c.limit && oneByOne < 0; ++offset)
            if (formatAt(c.before, offset) != formatAt(c.after, offset))
                oneByOne = offset;
        EXPECT_EQ(oneByOne, c.expected) << "the table itself";
        EXPECT_EQ(MarkHighlighter::firstDifference(c.before, c.after, c.limit), c.expected);
    }
}

TEST_F(HighlighterTest, DistantChangesAreDrawnInIdleSlices)
{
    // Opening a "**" at the start of a long paragraph pairs every later one of it anew;
    // the text near the edit is drawn at once and the rest follows when the loop is idle.
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("line %1 with **bold** words ").arg(i);
    ASSERT_GT(text.size(), 2 * MarkHighlighter::immediateSpan);
    make(text);
    const int last = text.lastIndexOf(QStringLiteral("bold"));
    ASSERT_EQ(formatAt(doc(), last).fontWeight(), 600);

    QTextCursor c(doc());
    c.setPosition(0);
    c.insertText(QStringLiteral("**"));
    EXPECT_TRUE(editor->editor()->highlighter()->hasBacklog());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->editor()->highlighter()->hasBacklog(); }, 5000));
    EXPECT_NE(formatAt(doc(), last + 2).fontWeight(), 600) << "the last bold word is now between two runs";
}

namespace {
// Counts the blocks QSyntaxHighlighter's own passes hand to the highlighter.
class CountingHighlighter : public MarkHighlighter {
public:
    using MarkHighlighter::MarkHighlighter;
    int blocksHighlighted = 0;

protected:
    void highlightBlock(const QString &blockText) override
    {
        ++blocksHighlighted;
        MarkHighlighter::highlightBlock(blockText);
    }
};
} // namespace

TEST(MarkHighlighterPassTest, OpeningAPageFormatsItOnceWithoutAQueuedFullPass)
{
    // The queued full pass of QSyntaxHighlighter would format every block again once
    // the field shows the document: slow on a long page.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 with **bold** words\n").arg(i);
    TextEditingController controller(text);
    CountingHighlighter highlighter(controller.editorText(), VuvuSpecialTextSpanBuilder(16, {}, accent),
                                    controller.document());
    QTextEdit view;
    view.setDocument(controller.document());
    view.resize(600, 400);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighter.blocksHighlighted, 0);
    const int last = text.lastIndexOf(QStringLiteral("bold"));
    EXPECT_EQ(formatAt(controller.document(), last).fontWeight(), 600);

    // A full pass asked for still runs and keeps the marks.
    highlighter.rehighlight();
    EXPECT_GT(highlighter.blocksHighlighted, 0);
    EXPECT_EQ(formatAt(controller.document(), last).fontWeight(), 600);
}

// The highlighter switches QSyntaxHighlighter's own pass over edited blocks off by the
// private slot's name; were the name to change (a Qt upgrade), the disconnect would
// fail without a word and every key would format its block twice, through that pass.
TEST(MarkHighlighterPassTest, AnEditIsFormattedWithoutQSyntaxHighlightersOwnPass)
{
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("line %1 with **bold** words\n").arg(i);
    TextEditingController controller(text);
    CountingHighlighter highlighter(controller.editorText(), VuvuSpecialTextSpanBuilder(16, {}, accent),
                                    controller.document());
    QTextEdit view;
    view.setDocument(controller.document());
    view.resize(600, 400);
    view.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(highlighter.blocksHighlighted, 0);

    // An edit that makes a new mark in the middle of a line.
    QTextCursor cursor(controller.document());
    const int at = text.indexOf(QStringLiteral("words"), text.indexOf(QStringLiteral("line 20")));
    cursor.setPosition(at);
    cursor.insertText(QStringLiteral("**new** "));
    QCoreApplication::processEvents();
    EXPECT_EQ(highlighter.blocksHighlighted, 0) << "QSyntaxHighlighter's own pass ran over the edit";
    EXPECT_EQ(formatAt(controller.document(), at + 2).fontWeight(), 600)
        << "the edit's mark is drawn: " << formatAt(controller.document(), at + 2).fontWeight();
}

// A long page is drawn from its opening at once and the rest in idle slices; keys typed
// meanwhile (ahead of the slices and behind them) are kept and drawn, and once the slices
// are done every block has the formats a single pass over the final text gives it.
TEST_F(HighlighterTest, APageDrawnInSlicesEndsAsOnePassDrawsIt)
{
    QString text;
    for (int i = 0; i < 6000; ++i) {
        text += QStringLiteral("line %1 with **bold**, #tag and ~~old~~ words ![cat](https://img.example/%1.png)\n").arg(i);
        if (i % 500 == 0)
            text += QStringLiteral("#across\nlines and **unclosed\n");
    }
    ASSERT_GT(text.size(), 4 * MarkHighlighter::openingSpan);
    editor = std::make_unique<Rozedizeru>(false, text, QStringLiteral("system"), QStringLiteral("medium"), [] {});
    MarkHighlighter *highlighter = editor->editor()->highlighter();
    ASSERT_TRUE(highlighter->hasBacklog()) << "a long page is not drawn in one go";
    EXPECT_EQ(formatAt(doc(), text.indexOf(QStringLiteral("bold"))).fontWeight(), 600) << "the opening is drawn";
    editor->editor()->resize(700, 400);
    editor->editor()->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(highlighter->hasBacklog());

    // A key near the end (not drawn yet) and one near the start (drawn already), typed as
    // the author types them while the slices go on.
    QString expected = text;
    const int late = text.lastIndexOf(QStringLiteral("words"));
    type(late, QStringLiteral("**x** "));
    expected.insert(late, QStringLiteral("**x** "));
    EXPECT_EQ(formatAt(doc(), late + 2).fontWeight(), 600) << "a key is drawn at once";
    const int early = text.indexOf(QStringLiteral("words"), text.indexOf(QStringLiteral("line 3 ")));
    type(early, QStringLiteral("#new "));
    expected.insert(early, QStringLiteral("#new "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !highlighter->hasBacklog(); }, 10000));
    EXPECT_EQ(editor->getContent(), expected);

    // One pass over the same text, in a document of its own.
    TextEditingController reference(expected);
    MarkHighlighter onePass(reference.editorText(), VuvuSpecialTextSpanBuilder(highlighter->builder()),
                            reference.document());
    onePass.formatAll();
    ASSERT_EQ(doc()->blockCount(), reference.document()->blockCount());
    int differing = 0;
    QTextBlock a = doc()->begin();
    for (QTextBlock b = reference.document()->begin(); b.isValid(); a = a.next(), b = b.next())
        if (a.layout()->formats() != b.layout()->formats() && differing++ < 3)
            ADD_FAILURE() << "block " << b.blockNumber() << " differs: " << b.text().toStdString();
    EXPECT_EQ(differing, 0);
}

namespace {

// What the field shows of the caret's paragraph: its lines, the caret's place at every
// position, its formats, and the picture of the view.
struct Shown {
    std::vector<std::tuple<int, int, qreal>> lines; // start, length, width
    std::vector<qreal> caretX;
    QList<QTextLayout::FormatRange> formats;
    QImage picture;
};

Shown shownOf(RozedizeruTextField *field)
{
    Shown out;
    const QTextBlock block = field->textCursor().block();
    const QTextLayout *layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        out.lines.emplace_back(line.textStart(), line.textLength(), line.naturalTextWidth());
    }
    for (int offset = 0; offset < block.length(); ++offset)
        out.caretX.push_back(layout->lineForTextPosition(offset).cursorToX(offset));
    out.formats = layout->formats();
    // Without the caret, whose blinking is no part of the comparison.
    const int caretWidth = field->cursorWidth();
    field->setCursorWidth(0);
    out.picture = field->viewport()->grab().toImage();
    field->setCursorWidth(caretWidth);
    return out;
}

} // namespace

// The paragraph being typed in keeps its shaped text from one key to the next: after
// each edit it must be laid out, drawn and give caret places as a freshly opened page
// with the same text does; and only that paragraph holds its shaping.
TEST_F(HighlighterTest, TheParagraphTypedInShowsWhatAFreshPageShows)
{
    QString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph += QStringLiteral("The **storm** broke over the #harbour and ~~nobody~~ ran; 雨下得很大。 "
                                    "![map](https://img.example/m.png) Then quiet. ");
    const QString text = QStringLiteral("Short first line.\n") + paragraph + u'\n' + paragraph;
    make(text);
    const int second = int(text.indexOf(u'\n')) + 1;
    const int secondEnd = second + int(paragraph.size());

    struct Edit {
        const char *what;
        std::function<int()> at; // the caret before the keys
        QString keys;            // "\b" is Backspace, "\n" Enter
    };
    const std::vector<Edit> edits = {
        {"typed at the paragraph's end", [&] { return secondEnd; }, QStringLiteral("abc")},
        {"a hashtag at the paragraph's end", [&] { return secondEnd + 3; }, QStringLiteral("#draft")},
        {"two line breaks after it", [&] { return secondEnd + 9; }, QStringLiteral("\n\n")},
        {"a paragraph of CJK text and marks without spaces after it", [&] { return secondEnd + 11; },
         QStringLiteral("今天**风平浪静**，~~暗~~流涌动。")},
        {"typed in its middle", [&] { return second + 200; }, QStringLiteral("xyz 字")},
        {"an opened bold pairs every later mark anew", [&] { return second + 40; }, QStringLiteral("**")},
        {"that mark taken back", [&] { return second + 42; }, QStringLiteral("\b\b")},
        {"a mark's closing star removed", [&] { return second + 13; }, QStringLiteral("\b")},
        {"the paragraph split", [&] { return second + 300; }, QStringLiteral("\n")},
        {"typed in another paragraph", [&] { return 5; }, QStringLiteral("q")},
        {"a line break at that paragraph's start", [&] { return 0; }, QStringLiteral("\n")},
        {"two paragraphs joined", [&] { return second + 1; }, QStringLiteral("\b")},
        {"typed back in the first half", [&] { return second + 100; }, QStringLiteral("#new ")},
        // The broken run is drawn plain and the marks after it keep their pairs.
        {"a bold run broken by a line break",
         [&] { return int(editor->getContent().indexOf(QStringLiteral("**storm**"))) + 4; }, QStringLiteral("\n")},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        QTextCursor c = field()->textCursor();
        c.setPosition(edit.at());
        field()->setTextCursor(c);
        for (QChar ch : edit.keys) {
            if (ch == u'\b')
                QTest::keyClick(field(), Qt::Key_Backspace);
            else if (ch == u'\n')
                QTest::keyClick(field(), Qt::Key_Return);
            else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(field(), &press);
            }
        }
        QCoreApplication::processEvents();
        field()->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();

        Rozedizeru fresh(false, editor->getContent(), QStringLiteral("system"), QStringLiteral("medium"), [] {});
        fresh.editor()->resize(editor->editor()->size());
        fresh.editor()->show();
        QCoreApplication::processEvents();
        QTextCursor fc = fresh.editor()->textField()->textCursor();
        fc.setPosition(field()->textCursor().position());
        fresh.editor()->textField()->setTextCursor(fc);
        fresh.editor()->textField()->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();

        const Shown typed = shownOf(field());
        const Shown opened = shownOf(fresh.editor()->textField());
        EXPECT_EQ(typed.lines, opened.lines);
        EXPECT_EQ(typed.caretX, opened.caretX);
        EXPECT_TRUE(typed.formats == opened.formats);
        EXPECT_TRUE(typed.picture == opened.picture);
        // The other paragraphs as well: an edit may change the drawing of those after it.
        QTextBlock openedBlock = fresh.editor()->textField()->document()->begin();
        for (QTextBlock b = doc()->begin(); b.isValid() && openedBlock.isValid(); b = b.next(), openedBlock = openedBlock.next())
            EXPECT_TRUE(b.layout()->formats() == openedBlock.layout()->formats()) << "paragraph " << b.blockNumber();

        int holding = 0;
        for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next())
            holding += b.layout()->cacheEnabled() ? 1 : 0;
        EXPECT_EQ(holding, 1);
        EXPECT_TRUE(field()->textCursor().block().layout()->cacheEnabled());
    }
}
