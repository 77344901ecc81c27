#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "core/utils/helper.h"

#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <gtest/gtest.h>

namespace {

// What the editor's text must be: the document read back, paragraph breaks as line feeds.
QString readBack(QTextDocument *document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// The controller's mirrored text, marks and counts equal those read out of its
// document, whether it took the given text as it is or read the document back.
TEST(EditorTextTest, InitialTextMatchesTheDocumentTable)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("one line"),
        QStringLiteral("**bold** #tag\n\nnext paragraph with words"),
        QStringLiteral("windows\r\nline ends"),
        QStringLiteral("old mac\rline end"),
        QStringLiteral("para\u2029graph and line\u2028separator"),
        QStringLiteral("tab\tand\u00a0space\n"),
    };
    for (const QString &initial : cases) {
        SCOPED_TRACE(initial.toStdString());
        TextEditingController controller(initial);
        controller.document()->documentLayout(); // the document reports changes once it has a layout
        const QString read = readBack(controller.document());
        EXPECT_EQ(controller.text(), read);
        EXPECT_EQ(controller.editorText()->wordCount(), Helper::wordCount(read));
        EXPECT_EQ(controller.editorText()->tokenCount(), Helper::tokenCount(read));
        EXPECT_EQ(controller.editorText()->spans().size(), MarkTokenizer::tokenize(read).size());

        // An edit afterwards keeps the mirror and the document in step.
        QTextCursor cursor(controller.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" **more**"));
        EXPECT_EQ(controller.text(), readBack(controller.document()));
    }
}

// A change of formats over the whole page is no change of the text; a replacement of
// the same length is.
TEST(EditorTextTest, FormatChangesAreNotTextChanges)
{
    TextEditingController controller(QStringLiteral("first paragraph\nsecond one\n\nthird abc"));
    controller.document()->documentLayout();
    QSignalSpy changed(controller.editorText(), &EditorText::textChanged);

    QTextFrameFormat root = controller.document()->rootFrame()->frameFormat();
    root.setBottomMargin(24);
    controller.document()->rootFrame()->setFrameFormat(root);
    QTextCursor all(controller.document());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    EXPECT_EQ(changed.count(), 0);

    QTextCursor replace(controller.document());
    replace.setPosition(controller.document()->characterCount() - 4);
    replace.setPosition(controller.document()->characterCount() - 1, QTextCursor::KeepAnchor);
    replace.insertText(QStringLiteral("xyz"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.text(), QStringLiteral("first paragraph\nsecond one\n\nthird xyz"));
}

// One edit through a cursor, as keys, paste and deletes make them: [from, to) of the
// current text replaced by `insert`.
struct Edit {
    int from;
    int to;
    QString insert;
};

struct CountCase {
    const char *name;
    QString initial;
    QList<Edit> edits;
};

// The counts kept paragraph by paragraph are those of the whole text, after each edit
// and after each undo and redo of it.
TEST(EditorTextTest, CountsKeptPerParagraphEqualCountingTheWholeText)
{
    const QString pasted = QStringLiteral("para one, two.\n\n第二段。漢字の\n#tag **b** ~~s~~ …\n").repeated(40);
    const CountCase cases[] = {
        {"a space splits a word, removing it joins them",
         QStringLiteral("hello world"),
         {{2, 2, QStringLiteral(" ")}, {2, 3, QString()}, {5, 6, QString()}}},
        {"punctuation runs grow, split and join",
         QStringLiteral("Hello, world! it's 3.14"),
         {{13, 13, QStringLiteral("!")}, {5, 5, QStringLiteral(" ")}, {5, 7, QString()}, {0, 0, QStringLiteral("——")}}},
        {"fullwidth punctuation counts per character, its run start decides",
         QStringLiteral("，。！！"),
         {{1, 1, QStringLiteral("，")}, {0, 1, QStringLiteral("。")}, {2, 2, QStringLiteral("a")}}},
        {"a CJK run takes a hiragana start and loses it",
         QStringLiteral("漢字 の漢字 café カタカナ"),
         {{0, 0, QStringLiteral("の")}, {0, 1, QString()}, {3, 4, QString()}, {2, 2, QStringLiteral("字")}}},
        {"a line break splits a word and a CJK run, a deleted one joins them",
         QStringLiteral("hello漢字漢字\nnext"),
         {{2, 2, QStringLiteral("\n")}, {6, 6, QStringLiteral("\n")}, {2, 3, QString()}, {5, 6, QString()}}},
        {"a removal across several paragraphs merges what is left",
         QStringLiteral("a b\nc d\n\ne f\ng"),
         {{2, 10, QString()}, {0, 0, QStringLiteral("\n\n")}, {3, 6, QStringLiteral("x\ny")}}},
        {"a paste of many paragraphs into a word, then removed again",
         QStringLiteral("first words\nlast one"),
         {{3, 3, pasted}, {3, 3 + int(pasted.size()), QString()}, {0, 0, pasted}}},
        {"everything removed, then typed again at the end",
         QStringLiteral("some text\n\nmore 字"),
         {{0, 17, QString()}, {0, 0, QStringLiteral("a")}, {1, 1, QStringLiteral("\n")}, {2, 2, QStringLiteral("字b")}}},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.name);
        TextEditingController controller(c.initial);
        QTextDocument *document = controller.document();
        document->documentLayout();
        const EditorText *text = controller.editorText();
        auto expectWholeCounts = [&](const char *when, int step) {
            const QString whole = readBack(document);
            EXPECT_EQ(text->text(), whole) << when << " " << step;
            EXPECT_EQ(text->wordCount(), Helper::wordCount(whole)) << when << " " << step;
            EXPECT_EQ(text->tokenCount(), Helper::tokenCount(whole)) << when << " " << step;
        };
        expectWholeCounts("start", 0);
        for (int i = 0; i < c.edits.size(); ++i) {
            const Edit &edit = c.edits[i];
            ASSERT_LE(edit.to, text->text().size()) << i;
            QTextCursor cursor(document);
            cursor.setPosition(edit.from);
            cursor.setPosition(edit.to, QTextCursor::KeepAnchor);
            if (edit.insert.isEmpty())
                cursor.removeSelectedText();
            else
                cursor.insertText(edit.insert);
            expectWholeCounts("edit", i);
        }
        for (int i = 0; document->isUndoAvailable(); ++i) {
            document->undo();
            expectWholeCounts("undo", i);
        }
        EXPECT_EQ(text->text(), c.initial);
        for (int i = 0; document->isRedoAvailable(); ++i) {
            document->redo();
            expectWholeCounts("redo", i);
        }
    }
}

// Replacing the document's whole text in one go drops every block with its counts.
TEST(EditorTextTest, CountsFollowAWholeTextReplacement)
{
    TextEditingController controller(QStringLiteral("one two\nthree 漢字"));
    controller.document()->documentLayout();
    controller.document()->setPlainText(QStringLiteral("four\n\nfive, six。"));
    EXPECT_EQ(controller.editorText()->wordCount(), 3);
    EXPECT_EQ(controller.editorText()->tokenCount(), 2);
    controller.setText(QString());
    EXPECT_EQ(controller.editorText()->wordCount(), 0);
    EXPECT_EQ(controller.editorText()->tokenCount(), 0);
}

} // namespace
