/*
 * Sends key, wheel, menu, clipboard and context-menu events to a shown editor and checks the text,
 * caret, scroll position, sounds and drawn lines that result. The fixture's make() builds the
 * editor and counts its change callbacks, caretAt() and key() act on its text field, and
 * getContent() and caret() read the outcome. Positions are offsets into the plain text, where a
 * line feed counts as one. Factories for sounds and zen controllers are process-wide, so whoever
 * sets them must empty them again. The last test stands outside the fixture and compares pictures
 * and caret rectangles to check line spacing.
 */
#include "app/features/editor/rozedizeru/rozedizeru.h"

#include "app/features/editor/rozedizeru/custom_text_field_context_menu.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/core/di/ui_factories.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/editor/zen_mode/zen_text_editing_controller.h"
#include "app/widgets/overlay/motion.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// One editor shown in a window, as a host places it.
class EditorTest : public ::testing::Test {
protected:
    // With motion scaled to 0 a test can read the result right after the event, as the wheel test
    // does with the scroll bar, with no animation to wait for.
    void SetUp() override { Motion::scale = 0; }
    void TearDown() override
    {
        editor.reset();
        // The sound functions capture a test's local list by reference, so they must not outlive
        // that test.
        UiFactories::keySoundsOn.set({});
        UiFactories::playKeyDown.set({});
        UiFactories::playSpace.set({});
        UiFactories::playEnter.set({});
    }

    // May be called several times in a test: the new editor takes the place of the old one.
    // `changes` is not set back, so it counts over all the editors of that test.
    void make(const QString &text, bool autoIndent = false, bool zen = false)
    {
        editor = std::make_unique<Rozedizeru>(autoIndent, text, QStringLiteral("system"), QStringLiteral("medium"),
                                              [this] { ++changes; }, zen);
        editor->editor()->resize(600, 400);
        editor->editor()->show();
    }
    RozedizeruTextField *field() const { return editor->editor()->textField(); }
    // Without an anchor this sets a bare caret. With one it selects from anchor to position and
    // leaves the caret at position, so the direction matters: caretAt(3, 1) selects offsets 1 and
    // 2 with the caret on the right, while caretAt(5, 6) selects offset 5 with the caret on the
    // left.
    void caretAt(int position, int anchor = -1)
    {
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        if (anchor >= 0)
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        // The cursor changed above is a copy. The field follows it only once it is set.
        field()->setTextCursor(cursor);
    }
    int caret() const { return field()->textCursor().position(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(field(), k, m); }

    std::unique_ptr<Rozedizeru> editor;
    int changes = 0;
};

} // namespace

// The two letters typed in a row form one undo step, so a single Ctrl+Z takes both away and a
// single Ctrl+Shift+Z brings both back.
TEST_F(EditorTest, LettersTypeAndControlShortcutsUndoAndRedo)
{
    make(QStringLiteral("ab"));
    caretAt(2);
    QTest::keyClicks(field(), QStringLiteral("zZ"));
    EXPECT_EQ(editor->getContent(), QStringLiteral("abzZ")) << "a bare z is a letter on Linux";

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->getContent(), QStringLiteral("ab"));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->getContent(), QStringLiteral("abzZ"));

    // Tab puts eight spaces in place of the selection, the caret after them.
    caretAt(3, 1);
    // The selection covers "bz" in "abzZ". "a", eight spaces and "Z" remain, with the caret at 1 +
    // 8 = 9.
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->getContent(), QStringLiteral("a        Z"));
    EXPECT_EQ(caret(), 9);
}

// The history starts with the page as opened: a first Ctrl+Z undoes none of the view's
// own set-up (its margins), nor anything else.
TEST_F(EditorTest, TheFirstUndoOfAnOpenedPageDoesNothing)
{
    make(QStringLiteral("ab"));
    QTextDocument *document = editor->controller()->document();
    EXPECT_FALSE(document->isUndoAvailable());
    // Reads the margin afresh on each call, because frameFormat() returns a copy that would not
    // show a later undo.
    const auto bottomMargin = [document] { return document->rootFrame()->frameFormat().bottomMargin(); };
    // The margin is itself a document format, which Qt's undo history can record. It must be in
    // place before the keys are sent, or the checks after them would prove nothing.
    ASSERT_EQ(bottomMargin(), RozedizeruBody::bottomInset);
    caretAt(2);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bottomMargin(), RozedizeruBody::bottomInset);
    EXPECT_EQ(editor->getContent(), QStringLiteral("ab"));

    // Typing then undoing goes back to the page as opened, margins kept.
    QTest::keyClicks(field(), QStringLiteral("c"));
    key(Qt::Key_Z, Qt::ControlModifier);
    // The first Ctrl+Z takes back the "c". This second one must find an empty history and leave
    // both text and margin alone.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->getContent(), QStringLiteral("ab"));
    EXPECT_EQ(bottomMargin(), RozedizeruBody::bottomInset);
}

// A wheel notch scrolls the page 100 px further than Qt's own step, in the writing
// editor and in zen's, and stops at the end.
TEST_F(EditorTest, AWheelNotchScrolls100PixelsFurtherThanQtsStep)
{
    for (const bool zen : {false, true}) {
        SCOPED_TRACE(zen ? "zen" : "writing");
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        make(text, false, zen);
        QScrollBar *bar = field()->verticalScrollBar();
        // Makes sure that a notch from 500 ends well short of the bottom. If the range were
        // shorter, the bar would stop early and the sums below would not hold.
        ASSERT_GT(bar->maximum(), 2000);
        bar->setValue(500);
        const auto notch = [this](int angle) {
            QWidget *viewport = field()->viewport();
            const QPointF at(100, 100);
            // The pixel delta is left empty, so the angle alone counts: 120 is one notch, and a
            // negative angle scrolls down. Scroll areas take wheel events through their viewport,
            // so the event goes there and not to the field.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        };
        // Qt's own distance for one notch. With 3 wheel lines and a single step of 20 it is 60,
        // and the bar would go from 500 to 660.
        const int own = QApplication::wheelScrollLines() * bar->singleStep();
        notch(-120);
        EXPECT_EQ(bar->value(), 500 + own + 100);
        notch(120);
        EXPECT_EQ(bar->value(), 500);
        // Only 30 px are left, less than the extra 100 alone, so the notch has to be cut off at
        // the maximum.
        bar->setValue(bar->maximum() - 30);
        notch(-120);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

// Building the editor with text and moving the caret leave the count at 0. A typed letter or a
// setContent() that alters the text adds exactly one.
TEST_F(EditorTest, OnChangedRunsForTextChangesOnly)
{
    make(QStringLiteral("hello"));
    caretAt(5);
    key(Qt::Key_Left);
    caretAt(1);
    EXPECT_EQ(changes, 0);
    QTest::keyClicks(field(), QStringLiteral("x"));
    EXPECT_EQ(changes, 1);
    editor->setContent(QStringLiteral("hxello world"));
    EXPECT_EQ(changes, 2);
    editor->setContent(QString());
    EXPECT_EQ(editor->getContent(), QString());
    // With true as the second argument the caret goes to the end of the new text: "one", a line
    // feed and "two" make 7.
    editor->setContent(QStringLiteral("one\ntwo"), true);
    EXPECT_EQ(caret(), 7);
    editor->execCommand(EditorCommand::toggleFlowMode); // not zen: nothing
    EXPECT_EQ(editor->getContent(), QStringLiteral("one\ntwo"));
    const int before = changes;
    // After dispose() the callback may point into a host that is gone, so a late setContent() must
    // not run it.
    editor->dispose(); // the host went away
    editor->setContent(QStringLiteral("late"));
    EXPECT_EQ(changes, before);
}

// Each row replays its keys on a fresh editor and compares text and caret. The rows show that the
// indent depends on what follows the caret and on the Enter before it.
TEST_F(EditorTest, AutomaticIndentationTable)
{
    const QString eight(8, u' ');
    struct Step {
        int caret;     // -1: leave the caret where it is
        Qt::Key key;
    };
    struct Row {
        const char *name;
        QString text;
        QList<Step> steps;
        QString expected;
        int expectedCaret;
        bool autoIndent = true;
    };
    // Enter at 5 in "Hello" adds a line feed and eight spaces, so the caret is at 5 + 1 + 8 = 14.
    // Eight Backspaces bring it to 6, and a ninth removes the line feed. In "abcd", Enter at 2
    // splits a word and gets no indent. The next, at 5, gets none either, though it is at the end
    // of the text. The third is indented again: 7 characters and eight spaces put the caret at 15.
    const QList<Row> rows = {
        {"Enter at the end of a line", QStringLiteral("Hello"), {{5, Qt::Key_Return}},
         QStringLiteral("Hello\n") + eight, 14},
        {"Enter before a space", QStringLiteral("ab cd"), {{2, Qt::Key_Return}},
         QStringLiteral("ab\n") + eight + QStringLiteral(" cd"), 11},
        {"Enter before a line feed", QStringLiteral("ab\ncd"), {{2, Qt::Key_Return}},
         QStringLiteral("ab\n") + eight + QStringLiteral("\ncd"), 11},
        {"Enter in a word is not indented, nor the next Enter", QStringLiteral("abcd"),
         {{2, Qt::Key_Return}, {5, Qt::Key_Return}}, QStringLiteral("ab\ncd\n"), 6},
        {"the Enter after that is", QStringLiteral("abcd"),
         {{2, Qt::Key_Return}, {5, Qt::Key_Return}, {-1, Qt::Key_Return}},
         QStringLiteral("ab\ncd\n\n") + eight, 15},
        {"a line feed at offset 0", QStringLiteral("x"), {{0, Qt::Key_Return}}, QStringLiteral("\nx"), 1},
        {"Backspace over the indent empties the line", QStringLiteral("Hello"),
         {{5, Qt::Key_Return}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace},
          {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace},
          {-1, Qt::Key_Backspace}},
         QStringLiteral("Hello\n"), 6},
        {"and once more joins the lines", QStringLiteral("Hello"),
         {{5, Qt::Key_Return}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace},
          {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace},
          {-1, Qt::Key_Backspace}, {-1, Qt::Key_Backspace}},
         QStringLiteral("Hello"), 5},
        {"auto-indent off", QStringLiteral("Hello"), {{5, Qt::Key_Return}}, QStringLiteral("Hello\n"), 6, false},
    };
    for (const Row &row : rows) {
        // A new editor per row, because one Enter affects how the next is treated and that memory
        // must not pass from row to row.
        make(row.text, row.autoIndent);
        for (const Step &step : row.steps) {
            if (step.caret >= 0)
                caretAt(step.caret);
            key(step.key);
        }
        EXPECT_EQ(editor->getContent(), row.expected) << row.name;
        EXPECT_EQ(caret(), row.expectedCaret) << row.name;
    }

    // Enter and its indent are one undo step; a program's line feed is never indented.
    make(QStringLiteral("Hello"), true);
    caretAt(5);
    key(Qt::Key_Return);
    // One undo must remove the line feed and the spaces together. With two steps, the content here
    // would still end in a line feed.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->getContent(), QStringLiteral("Hello"));
    // The text grows by one line feed at its end, just as Enter would do it, but through
    // setContent(), so no spaces may follow.
    editor->setContent(QStringLiteral("Hello\n"));
    EXPECT_EQ(editor->getContent(), QStringLiteral("Hello\n"));

    // An empty page with auto-indent starts indented.
    make(QString(), true);
    // The eight spaces are in the content itself, so a host that reads an untouched page gets them
    // and not an empty string.
    EXPECT_EQ(editor->getContent(), eight);
    make(QString(), false);
    EXPECT_EQ(editor->getContent(), QString());
}

TEST_F(EditorTest, SelectionMenuWrapsInBoldAndStrikethrough)
{
    make(QStringLiteral("a w b"));
    caretAt(3, 2); // "w", left to right
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), field()->mapToGlobal(QPoint(5, 5)));
    // sendEvent() returns while the menu is open, so the menu must be shown without blocking. It
    // is then found as a child of the field.
    QApplication::sendEvent(field()->viewport(), &open);
    auto *menu = field()->findChild<CustomTextFieldContextMenu *>();
    ASSERT_NE(menu, nullptr);

    // Joins object name and label. Qt's standard entries are recognised by their object name,
    // which does not change with the language, while the two added entries have none and so begin
    // with "=".
    QStringList entries;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            entries << a->objectName() + QLatin1Char('=') + a->text();
    // The checks below read the last two entries by index, so the list must hold at least two.
    ASSERT_GE(entries.size(), 2);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const QString &e) { return e.startsWith(QStringLiteral("edit-paste=")); }))
        << entries.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(entries.at(entries.size() - 2), QStringLiteral("=B"));
    EXPECT_EQ(entries.last(), QStringLiteral("=S"));
    QAction *strike = menu->actions().last();
    EXPECT_TRUE(strike->font().strikeOut());
    EXPECT_FALSE(strike->toolTip().isEmpty());

    // The last but one action is "B". The "w" at offset 2 gets two asterisks on both sides, and
    // the caret ends at 2 + 2 + 1 = 5, after the word.
    menu->actions().at(menu->actions().size() - 2)->trigger();
    EXPECT_EQ(editor->getContent(), QStringLiteral("a **w** b"));
    EXPECT_EQ(caret(), 5) << "between the word and the closing mark";
    menu->close();

    // In "a **w** b" this selects the asterisk at offset 5 with the caret on its left. After
    // wrapping, the caret is at 5 + 2 + 1 = 8, behind the wrapped text, just as for a selection
    // made left to right.
    caretAt(5, 6); // "*", right to left
    editor->editor()->insertSurroundContent(QStringLiteral("~~"), QStringLiteral("~~"));
    EXPECT_EQ(editor->getContent(), QStringLiteral("a **w~~*~~* b"));
    EXPECT_EQ(caret(), 8);
}

TEST_F(EditorTest, KeySoundsFollowTheAuthorsEditsOnly)
{
    QStringList played;
    UiFactories::keySoundsOn.set([] { return true; });
    UiFactories::playKeyDown.set([&] { played << QStringLiteral("key"); });
    UiFactories::playSpace.set([&] { played << QStringLiteral("space"); });
    UiFactories::playEnter.set([&] { played << QStringLiteral("enter"); });
    make(QStringLiteral("x"));
    caretAt(1);
    QTest::keyClicks(field(), QStringLiteral("a "));
    // The letter gives one key sound. The space gives two sounds: its own first, then the key
    // sound for the text it adds.
    EXPECT_EQ(played, (QStringList{QStringLiteral("key"), QStringLiteral("space"), QStringLiteral("key")}));

    played.clear();
    // setContent() and insertTab() change the text without a key press, so they must stay silent
    // even though sounds are on.
    editor->setContent(QStringLiteral("set by the program"));
    editor->editor()->insertTab();
    EXPECT_TRUE(played.isEmpty());

    // A held key repeats the key sound for each letter but not the space sound.
    QTest::keyPress(field(), Qt::Key_Space);
    // The last argument marks the event as an auto-repeat, and no release was sent before it. The
    // first press gives "space" and "key", the repeat adds one more "key".
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(field(), &repeat);
    EXPECT_EQ(played, (QStringList{QStringLiteral("space"), QStringLiteral("key"), QStringLiteral("key")}));
}

TEST_F(EditorTest, ControlAFromTheListenerEndsWithEverythingSelected)
{
    make(QStringLiteral("select me"));
    caretAt(4);
    // Control goes down as a key press of its own, as on a real keyboard, so the editor sees it
    // both as a key and as a modifier of A.
    QTest::keyPress(field(), Qt::Key_Control);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(field(), Qt::Key_Control);
    EXPECT_EQ(field()->textCursor().selectedText(), QStringLiteral("select me"));
    // A letter after Control went up types normally.
    caretAt(9);
    QTest::keyClicks(field(), QStringLiteral("a"));
    EXPECT_EQ(editor->getContent(), QStringLiteral("select mea"));
}

TEST_F(EditorTest, PastedAndTypedTextStaysPlain)
{
    make(QString());
    auto *rich = new QMimeData; // the clipboard owns it
    // The clipboard offers both HTML and plain text. The paste must take the plain form and turn
    // its "\r\n" into one line feed, or offsets would count a character that is not shown.
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("line one\r\nline two"));
    QApplication::clipboard()->setMimeData(rich, QClipboard::Clipboard);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->getContent(), QStringLiteral("line one\nline two"));
    // By default QTextEdit puts in a line separator here instead of a new paragraph. The content
    // must still read as "\n".
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor->getContent(), QStringLiteral("line one\nline two\n")) << "Shift+Enter is a line feed too";
}

namespace {

// Where the runs of drawn rows of a field begin (its lines of text), from its picture
// without the caret.
QList<int> editorInkLineTops(RozedizeruTextField *field)
{
    const int caretWidth = field->cursorWidth();
    // A visible caret would count as ink and could add a line or move its top.
    field->setCursorWidth(0);
    const QImage picture = field->viewport()->grab().toImage();
    field->setCursorWidth(caretWidth);
    // The bottom right pixel stands for the background, so the text must not reach that corner.
    const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
    QList<int> tops;
    bool inLine = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        // Compares lightness by distance, so it works for dark text on light and for light on
        // dark. The limit of 40 out of 255 passes over faint edge pixels.
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = std::abs(picture.pixelColor(x, y).lightness() - background.lightness()) > 40;
        // A top is noted where ink follows a blank row. Ink in rows 10 to 20 and 42 to 52 gives 10
        // and 42, while lines with no blank row between them would count as one.
        if (ink && !inLine)
            tops.append(y);
        inLine = ink;
    }
    return tops;
}

} // namespace

// Lines are twice the font size apart, in the editor and in zen mode, across paragraphs
// and inside a wrapped one; the hint of an empty editor lies on the lines its text would.
TEST(EditorLineHeightTest, LinesAreTwiceTheFontSizeApartAndTheHintLiesOnThem)
{
    // This test does not use the fixture, so it has to stop motion itself.
    Motion::scale = 0;
    // A zen editor gets its controller from this factory, and the controller needs the line height
    // to space its lines.
    UiFactories::zenController.set([](QString text, qreal lineHeight, QObject *parent) -> TextEditingController * {
        return new ZenTextEditingController(std::move(text), parent, lineHeight);
    });
    // Long enough to wrap at the view's width of 400, so spacing inside one paragraph is tested,
    // with Chinese and Latin letters on the same line.
    const QString words = QStringLiteral("雨夜 words that wrap at the width of the view ").repeated(6);
    const struct {
        const char *key;
        int size;
    } sizes[] = {{"small", 14}, {"medium", 16}, {"extraLarge", 20}};
    for (const bool zen : {false, true})
        for (const auto &size : sizes) {
            SCOPED_TRACE(std::string(size.key) + (zen ? " in zen" : ""));
            Rozedizeru editor(false, QString(), QStringLiteral("system"), QString::fromLatin1(size.key), [] {}, zen,
                              zen ? Rozedizeru::KeepCursorCentered([](qreal, qreal) {}) : Rozedizeru::KeepCursorCentered());
            RozedizeruTextField *field = editor.editor()->textField();
            editor.editor()->resize(400, 600);
            editor.editor()->show();
            QCoreApplication::processEvents();

            // The hint, wrapped, against the same text typed.
            field->setHint(words);
            const QList<int> hinted = editorInkLineTops(field);
            // The hint is taken away before the text is set, so that the second picture shows the
            // text alone.
            field->setHint(QString());
            editor.setContent(words);
            QCoreApplication::processEvents();
            const QList<int> typed = editorInkLineTops(field);
            ASSERT_GE(typed.size(), 3);
            // The loop below uses one index for both lists, so a different number of lines has to
            // end the test here.
            ASSERT_EQ(hinted.size(), typed.size());
            for (qsizetype i = 0; i < typed.size(); ++i) // the hint's lighter ink may start a row lower
                EXPECT_NEAR(hinted[i], typed[i], 1) << "hint line " << i;

            editor.setContent(QStringLiteral("one\ntwo\n") + words);
            QCoreApplication::processEvents();
            QList<int> tops;
            QTextCursor cursor(field->document());
            // Goes down one drawn line at a time, so wrapped lines count as well as paragraphs.
            // movePosition() returns false on the last line, which ends the loop.
            do {
                tops.append(field->cursorRect(cursor).top());
            } while (cursor.movePosition(QTextCursor::Down));
            ASSERT_GE(tops.size(), 5);
            // The expected distances are 28, 32 and 40 px for the three sizes. One pixel is
            // allowed because cursorRect() gives whole numbers.
            for (qsizetype i = 1; i < tops.size(); ++i)
                EXPECT_NEAR(tops[i] - tops[i - 1], 2 * size.size, 1) << "line " << i;
        }
    UiFactories::zenController.set({});
}
