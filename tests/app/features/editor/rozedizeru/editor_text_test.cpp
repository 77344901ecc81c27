#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"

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
        const EditorText read(controller.document());
        EXPECT_EQ(controller.text(), readBack(controller.document()));
        EXPECT_EQ(controller.editorText()->wordCount(), read.wordCount());
        EXPECT_EQ(controller.editorText()->tokenCount(), read.tokenCount());
        EXPECT_EQ(controller.editorText()->spans().size(), read.spans().size());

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

} // namespace
