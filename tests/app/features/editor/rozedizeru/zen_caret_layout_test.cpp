/*
 * Checks that caret positions worked out from kept paragraph heights match those from laying out
 * the entire text afresh. An edit made through a QTextCursor raises the controller's textChanged
 * signal, whose handler passes the change to ZenCaretLayout::update() and keeps the caret it
 * returns. wholeText() then computes the same values from scratch for comparison. The layout
 * object lives through all edits of a case, so an error in one update shows up in later ones.
 */
#include "app/features/editor/rozedizeru/zen_caret_layout.h"
#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Both ways of laying out must use this same width, or their lines would wrap at different places.
constexpr qreal width = 636;

// The whole text laid out at once as one paragraph that breaks at every line feed.
ZenCaretLayout::Caret wholeText(const QString &text, int caret)
{
    QString lines = text;
    // A QTextLayout holds one paragraph and breaks at line separators. The swap is one character
    // for one, so caret offsets stay valid.
    lines.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines, QFont());
    layout.beginLayout();
    qreal height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    const QTextLine line = layout.lineForTextPosition(caret);
    // With no line at the caret, y is 0. The line height comes from the font and not from the
    // line.
    return {line.isValid() ? line.y() : 0, height, QFontMetricsF(QFont()).height()};
}

// Replaces the text from `from` up to but not including `to`. Equal offsets only insert, and an
// empty `insert` only removes. Offsets count in the text left by the edits before it.
struct Edit {
    int from;
    int to;
    QString insert;
};

// After each edit the kept paragraph heights place the caret where laying the whole
// text out again does, though only the changed paragraphs were laid out.
TEST(ZenCaretLayoutTest, KeptParagraphsPlaceTheCaretLikeTheWholeText)
{
    const QString longLine = QStringLiteral("a long line of words that wraps at the zen column's width ").repeated(12);
    // In the second case, removing offset 3 joins "one" and "two". Removing 2 to 12 then runs from
    // inside "onetwo" across an empty paragraph into "three", so three paragraphs become one. In
    // the last case, the 5 added to the end offset is the length of "after", so nothing is left.
    const struct {
        const char *name;
        QString initial;
        QList<Edit> edits;
    } cases[] = {
        {"typing at the end of a long paragraph, then a line break and more",
         longLine + QStringLiteral("\nlast"),
         {{int(longLine.size()), int(longLine.size()), QStringLiteral("x")},
          {10, 10, QStringLiteral("\n")},
          {0, 0, QStringLiteral("first\n\n")}}},
        {"joining paragraphs and removing across several",
         QStringLiteral("one\ntwo\n\nthree ") + longLine + QStringLiteral("\nfour"),
         {{3, 4, QString()}, {2, 12, QString()}, {0, 3, QStringLiteral("新的段落\n第二段")}}},
        {"a paste of many paragraphs, then all removed",
         QStringLiteral("before after"),
         {{7, 7, (longLine + QStringLiteral("\n")).repeated(5)}, {0, 7 + int((longLine.size() + 1) * 5) + 5, QString()},
          {0, 0, QStringLiteral("again")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TextEditingController controller(c.initial);
        QTextDocument *document = controller.document();
        // Called for its effect: Qt creates a document's layout on first request, and it should be
        // there before the first edit.
        document->documentLayout();
        ZenCaretLayout kept(width, QFont());
        std::optional<ZenCaretLayout::Caret> reported;
        int caret = 0;
        QObject::connect(controller.editorText(), &EditorText::textChanged, [&](TextChange change, bool) {
            reported = kept.update(*document, controller.text(), change, caret);
        });
        // Measures the starting text before any edit, so that update() has earlier heights to
        // build on.
        const ZenCaretLayout::Caret start = kept.caretAt(*document, controller.text(), 0);
        EXPECT_DOUBLE_EQ(start.height, wholeText(c.initial, 0).height);
        for (int i = 0; i < c.edits.size(); ++i) {
            const Edit &edit = c.edits[i];
            // Set before the edit because the signal handler reads it while the edit is running.
            // Inserting one line feed at 10 gives 11.
            caret = edit.from + int(edit.insert.size());
            // Emptied so that the check after the edit proves that this edit was reported and not
            // an earlier one.
            reported.reset();
            QTextCursor cursor(document);
            cursor.setPosition(edit.from);
            cursor.setPosition(edit.to, QTextCursor::KeepAnchor);
            if (edit.insert.isEmpty())
                cursor.removeSelectedText();
            else
                cursor.insertText(edit.insert);
            ASSERT_TRUE(reported) << i;
            const ZenCaretLayout::Caret whole = wholeText(controller.text(), caret);
            EXPECT_DOUBLE_EQ(reported->y, whole.y) << i;
            EXPECT_DOUBLE_EQ(reported->height, whole.height) << i;
            EXPECT_DOUBLE_EQ(reported->lineHeight, whole.lineHeight) << i;
            // A caret elsewhere, without an edit, from the same kept heights.
            const int elsewhere = int(controller.text().size()) / 2;
            EXPECT_DOUBLE_EQ(kept.caretAt(*document, controller.text(), elsewhere).y,
                             wholeText(controller.text(), elsewhere).y)
                << i;
        }
    }
}

} // namespace
