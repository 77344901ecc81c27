#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/special_text/mark_highlighter.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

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
        QCoreApplication::processEvents(); // the first full pass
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

TEST_F(HighlighterTest, HashtagClosedAcrossLinesRedrawsTheEarlierLine)
{
    make(QStringLiteral("#long\nrun"));
    const QColor accent = currentTokens().accentText;
    EXPECT_FALSE(formatAt(doc(), 1).hasProperty(QTextFormat::ForegroundBrush)) << "open at the end: plain";
    type(9, QStringLiteral(" "));
    EXPECT_EQ(formatAt(doc(), 1).foreground().color(), accent);
    EXPECT_EQ(formatAt(doc(), 7).foreground().color(), accent);
}

TEST_F(HighlighterTest, DistantChangesAreDrawnInIdleSlices)
{
    // Opening a "**" far above pairs every later one anew; the lines near the edit
    // are drawn at once and the rest follows when the loop is idle.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("line %1 with **bold** words\n").arg(i);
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
