/*
 * Drives the full-window writing panel with simulated keys, clicks and resizes, and checks its
 * text, caret, dimming and scrolling. A panel is reached in two ways: by the shortcut in an
 * opener's editor, where the edits must land in that editor, or straight from the factory, where
 * the edits are collected in a list. Keys go to the panel's inner text field, and the caret and
 * the dimmed lines are read back from it. Opening, closing and resizing need the event loop to run
 * before their results are read.
 */
#include "app/features/editor/zen_mode/zen_mode_panel.h"

#include "app/core/di/ui_factories.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/bloc/zen_mode_cubit.h"
#include "app/features/editor/zen_mode/zen_text_editing_controller.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/word_count/word_count_text.h"
#include "support/ui/ui_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

// A test uses either makeOpener with openByShortcut, and reads the opener and openerChanges, or
// openOn, and reads written. The two records are separate: an openOn panel has no opener to report
// to.
class ZenModeTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The look the application runs with: its style sheet is what may paint over the
        // palettes the panel sets.
        applyTheme(DefaultTheme().lightTheme());
        // Has to come before openOn and the caret position test, which make their panel and
        // controller through UiFactories.
        zen_mode::registerFactories();
        overlayHost();
        window().resize(1042, 640);
        window().show();
    }
    void TearDown() override
    {
        // Qt deletes a widget's children with it, so the opener is released before the base
        // teardown can touch the window its editor was put in.
        opener.reset();
        UiFixture::TearDown();
    }

    // The writing screen's editor, placed in the window.
    void makeOpener(const QString &text)
    {
        // The callback captures the fixture and counts each change the opener reports, so a test
        // can tell one report per key from a doubled one.
        opener = std::make_unique<Rozedizeru>(false, text, QStringLiteral("system"), QStringLiteral("medium"),
                                              [this] { ++openerChanges; });
        opener->editor()->setParent(&window());
        opener->editor()->setGeometry(0, 0, 600, 400);
        opener->editor()->show();
    }
    ZenModePanel *openByShortcut()
    {
        // The key goes to the opener's own field, so this opens a panel only after makeOpener. The
        // cast gives null when the top dialog is no zen panel, which callers must assert before
        // going on.
        QTest::keyClick(opener->editor()->textField(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
        processEvents();
        return qobject_cast<ZenModePanel *>(overlayHost().topDialog());
    }
    // A panel opened on `text` whose edits are collected.
    ZenModePanel *openOn(const QString &text)
    {
        // Only the text of an edit is kept, not its TextChange, so written.last() is what the
        // panel reported last.
        StyledDialog::show(UiFactories::zenModePanel.make(text, [this](TextChange, const QString &t) { written.append(t); }, nullptr));
        processEvents();
        return qobject_cast<ZenModePanel *>(overlayHost().topDialog());
    }
    static RozedizeruTextField *fieldOf(ZenModePanel *panel) { return panel->editor()->editor()->textField(); }
    // Without `position` the caret stands at `anchor` with nothing selected. With it, the
    // selection's base stays at `anchor` and the caret moves, also backwards: 13 and 1 select from
    // 13 up to 1. textCursor() returns a copy, so nothing changes until it is set back.
    static void caretAt(RozedizeruTextField *field, int anchor, int position = -1)
    {
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(anchor);
        if (position >= 0)
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
    }
    // The paragraphs not dimmed (by number), read from what the field draws over them.
    static QList<int> undimmedLines(RozedizeruTextField *field)
    {
        QList<int> lines;
        const QList<QTextEdit::ExtraSelection> dims = field->extraSelections();
        // A block's length counts its separator, hence the -1: "one" at position 0 has length 4
        // and is dimmed when a selection covers 0 to 3. A paragraph covered only in part counts as
        // undimmed.
        for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
            bool dimmed = false;
            for (const QTextEdit::ExtraSelection &s : dims)
                dimmed = dimmed || (s.cursor.selectionStart() <= b.position() && s.cursor.selectionEnd() >= b.position() + b.length() - 1);
            // An empty paragraph has length 1 and is left out, since there is no text in it to
            // dim; it never appears in the result.
            if (!dimmed && b.length() > 1)
                lines.append(b.blockNumber());
        }
        return lines;
    }

    // Null in tests that use openOn; only makeOpener fills it.
    std::unique_ptr<Rozedizeru> opener;
    int openerChanges = 0;
    QStringList written;
};

TEST_F(ZenModeTest, TheShortcutOpensThePanelOverTheWindowAndClosesIt)
{
    makeOpener(QStringLiteral("draft"));
    ZenModePanel *panel = openByShortcut();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->geometry().size(), window().size()) << "zen covers the whole window";
    RozedizeruTextField *field = fieldOf(panel);
    EXPECT_EQ(panel->editor()->getContent(), QStringLiteral("draft"));
    EXPECT_EQ(field->textCursor().position(), 5) << "the caret at the end";
    EXPECT_TRUE(field->hasFocus());

    // Every zen edit is in the opener's editor at once, reported as its change.
    QTest::keyClick(field, Qt::Key_Exclam, Qt::ShiftModifier, 0);
    QTest::keyClicks(field, QStringLiteral("s"));
    EXPECT_EQ(opener->getContent(), QStringLiteral("draft!s"));
    // One report for each of the two keys. A count above 2 would mean that the way from zen to the
    // opener reports an edit twice.
    EXPECT_EQ(openerChanges, 2);
    // "draft!s" counts as two words although there is no space in it.
    EXPECT_EQ(panel->wordCount()->count(), 2);

    // This time the shortcut is sent to the panel's field, not to the opener's, so the panel has
    // to handle it itself.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0) << "the same shortcut leaves zen mode";
    EXPECT_EQ(opener->getContent(), QStringLiteral("draft!s"));

    // And the close button.
    panel = openByShortcut();
    ASSERT_TRUE(panel);
    QTest::mouseClick(panel->findChild<HoverIconButton *>(QStringLiteral("zenCloseButton")), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0);
}

// Zen opens with the caret at the end; a resize later (the window maximised) leaves the
// caret where the author put it, so the next key goes there.
TEST_F(ZenModeTest, AResizeLeavesTheCaretWhereTheAuthorPutIt)
{
    makeOpener(QStringLiteral("first line\nsecond line"));
    ZenModePanel *panel = openByShortcut();
    ASSERT_TRUE(panel);
    RozedizeruTextField *field = fieldOf(panel);
    // 10 characters, the line feed and 11 more make 22.
    EXPECT_EQ(field->textCursor().position(), 22) << "the caret at the end";
    // Position 5 is right after "first", far from the end, so a caret thrown back to the end by
    // the resize would show both in the position and in where the "!" lands.
    caretAt(field, 5);
    window().resize(window().width() + 120, window().height() + 80);
    // Two passes, so that work posted while the first one handles the resize is also done before
    // the caret is read.
    processEvents();
    processEvents();
    EXPECT_EQ(field->textCursor().position(), 5);
    QTest::keyClicks(field, QStringLiteral("!"));
    EXPECT_EQ(opener->getContent(), QStringLiteral("first! line\nsecond line"));
    StyledDialog::dismiss();
    processEvents();
}

// The opener's text replaced from elsewhere while zen is open (a pulled text merged in,
// the page emptied by a survival marathon): zen takes it, so its next key goes into that
// text and never writes zen's older copy back.
TEST_F(ZenModeTest, ZenTakesTheOpenersTextWhenItIsReplacedElsewhere)
{
    makeOpener(QStringLiteral("draft"));
    ZenModePanel *panel = openByShortcut();
    ASSERT_TRUE(panel);
    RozedizeruTextField *field = fieldOf(panel);
    const struct {
        const char *name;
        QString replaced;   // the opener's text from elsewhere
        int caret;          // where zen's caret is then
        QString afterKey;   // the opener's text after the next zen key
    } cases[] = {
        {"a pulled line before the caret", QStringLiteral("Pulled\ndraft"), 12, QStringLiteral("Pulled\ndraft!")},
        {"the page emptied", QString(), 0, QStringLiteral("!")},
    };
    // Both cases run on the same panel, so the second one empties a page that holds
    // "Pulled\ndraft!". In the first, caret 12 is the end of the new text: 6 for "Pulled", 1 for
    // the line feed, 5 for "draft". The old caret, 5, would have put the "!" inside "Pulled".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        opener->controller()->setText(c.replaced);
        processEvents();
        EXPECT_EQ(panel->editor()->getContent(), c.replaced);
        EXPECT_EQ(field->textCursor().position(), c.caret);
        EXPECT_EQ(panel->wordCount()->count(), c.replaced.isEmpty() ? 0 : 2);
        // Read after the replacement has been processed, so the difference below counts the key
        // alone.
        const int changes = openerChanges;
        QTest::keyClick(field, Qt::Key_Exclam, Qt::ShiftModifier, 0);
        EXPECT_EQ(opener->getContent(), c.afterKey);
        EXPECT_EQ(panel->editor()->getContent(), c.afterKey);
        EXPECT_EQ(openerChanges, changes + 1) << "one change per key, none written back on the way in";
    }
}

TEST_F(ZenModeTest, OnlyTheLineHoldingTheSelectionsBaseIsUndimmed)
{
    ZenModePanel *panel = openOn(QStringLiteral("one\ntwo\n\nthree"));
    RozedizeruTextField *field = fieldOf(panel);
    const struct {
        const char *name;
        int anchor;
        int position;
        QList<int> undimmed;
    } cases[] = {
        {"the end of the text", 14, -1, {3}},
        {"at the end of a line, before its line feed", 3, -1, {0}},
        {"just after the line feed", 4, -1, {1}},
        {"on an empty line: every line dimmed", 8, -1, {}},
        {"a selection over several lines: its base's line", 13, 1, {3}},
        {"a selection made downwards", 5, 12, {1}},
    };
    // The field is reused, so each case also shows that the dimming left by the one before is
    // replaced.
    for (const auto &c : cases) {
        caretAt(field, c.anchor, c.position);
        EXPECT_EQ(undimmedLines(field), c.undimmed) << c.name;
    }
}

// What the eye sees: the caret's line in the full text colour, the others faint, and
// in flow mode nothing at all.
TEST_F(ZenModeTest, DimmedLinesAreFaintAndDisappearInFlowMode)
{
    ZenModePanel *panel = openOn(QStringLiteral("first line\nsecond line\nthird line"));
    RozedizeruTextField *field = fieldOf(panel);
    caretAt(field, 13);
    field->clearFocus(); // no caret drawn
    // The field has no background of its own: it is seen on the panel.
    const auto grabField = [&] {
        return panel->grab(QRect(field->viewport()->mapTo(panel, QPoint()), field->viewport()->size())).toImage();
    };
    // The pixel near the corner is taken as free of text and becomes the reference that ink is
    // measured against.
    const QColor background = grabField().pixelColor(1, 1);
    EXPECT_EQ(background, currentTokens().dialogBackground) << "the field lies on the panel's background";
    // The strongest difference of any colour channel from the background, over the line's height
    // and at most its first 200 pixels. 0 means nothing is drawn there. cursorRect is in viewport
    // coordinates, which fit the shot because it shows just the viewport.
    const auto inkOfLine = [&](int line) {
        const QImage shot = grabField();
        const QTextBlock block = field->document()->findBlockByNumber(line);
        QTextCursor at(block);
        const QRect rect = field->cursorRect(at);
        int strongest = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = 0; x < std::min(shot.width(), 200); ++x) {
                const QColor c = shot.pixelColor(x, y);
                strongest = std::max({strongest, std::abs(c.red() - background.red()),
                                      std::abs(c.green() - background.green()), std::abs(c.blue() - background.blue())});
            }
        return strongest;
    };
    const int full = inkOfLine(1);
    EXPECT_GT(full, 120) << "the caret's line";
    // Above 0 tells a faint line from a hidden one; the limit of a quarter leaves room over the
    // expected tenth. With a full strength of 200, a dimmed line would be near 20 and has to stay
    // below 50.
    EXPECT_GT(inkOfLine(0), 0);
    EXPECT_LT(inkOfLine(0), full / 4) << "at a tenth of the opacity";
    EXPECT_LT(inkOfLine(2), full / 4);

    // One click has to reach the cubit's state, the controller that does the dimming and the
    // button's colour, so all three are checked.
    QTest::mouseClick(panel->flowButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->cubit()->state().isFlowMode);
    EXPECT_TRUE(qobject_cast<ZenTextEditingController *>(panel->editor()->controller())->isFlowMode());
    EXPECT_EQ(panel->flowButton()->glyphColor(), currentTokens().accent);
    EXPECT_EQ(inkOfLine(0), 0) << "flow mode hides the other lines";
    EXPECT_EQ(inkOfLine(2), 0);
    EXPECT_GT(inkOfLine(1), 120);

    QTest::mouseClick(panel->flowButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->cubit()->state().isFlowMode);
    EXPECT_GT(inkOfLine(0), 0) << "back at a tenth";
    EXPECT_LT(inkOfLine(0), full / 4);
}

TEST_F(ZenModeTest, NewLinesMoveTheColumnAndDeletingEverythingScrollsToTheTop)
{
    ZenModePanel *panel = openOn(QString());
    RozedizeruTextField *field = fieldOf(panel);
    QScrollBar *column = panel->column()->verticalScrollBar();
    // Without room to scroll, value and maximum would both be 0 and the checks below would pass
    // without proving anything.
    ASSERT_GT(column->maximum(), 0);
    EXPECT_EQ(column->value(), column->maximum()) << "opening scrolls the column to its end";

    QTest::keyClicks(field, QStringLiteral("a line"));
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, QStringLiteral("more"));
    }
    EXPECT_EQ(column->value(), column->maximum()) << "the column stops at its end";

    // Moving the caret alone does not scroll.
    column->setValue(column->maximum() / 2);
    // The column was set halfway, so a scroll to either end would show.
    caretAt(field, 2);
    EXPECT_EQ(column->value(), column->maximum() / 2);

    // Select all and Delete empty the text in one edit, and that edit has to bring the column from
    // the middle to the top.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_TRUE(panel->editor()->getContent().isEmpty());
    EXPECT_EQ(column->value(), 0);
    EXPECT_EQ(written.last(), QString());
}

TEST_F(ZenModeTest, TheEditorColumnWidthFollowsTheSettingAndTheWindow)
{
    // "wide" gives 800, "full" the window's width, and any other setting the default 636. The
    // window caps the result: the default in a window of 500 gives 500, and a width of 0 gives 0.
    const struct {
        const char *setting;
        int window;
        int width;
    } cases[] = {{"wide", 1200, 800}, {"full", 1200, 1200}, {"default", 1200, 636},
                 {"anything", 1200, 636}, {"default", 500, 500}, {"wide", 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ZenModePanel::editorWidth(QString::fromLatin1(c.setting), c.window), c.width)
            << c.setting << " " << c.window;
    ZenModePanel *panel = openOn(QStringLiteral("x"));
    // The fixture's window is 1042 wide, so the default 636 is not capped.
    EXPECT_EQ(panel->column()->width(), 636);
}

// The caret position zen mode scrolls by comes from the field's own layout: a long
// paragraph wraps into more lines in a narrow panel than in a wide one.
TEST_F(ZenModeTest, TheCaretPositionFollowsTheRealWidth)
{
    const QString paragraph = QStringLiteral("words that wrap at the width of the column ").repeated(20);
    // Types the paragraph into a fresh body of the given width and returns the last caret position
    // it reported, or -1 if it reported none.
    const auto caretAtEnd = [&](int width) {
        qreal reported = -1;
        // Declared before the body, which gets a raw pointer to it, so the body is destroyed
        // first.
        const std::unique_ptr<TextEditingController> controller(UiFactories::zenController.make(QString(), TextEditingController::lineHeightFactor * 16, nullptr));
        RozedizeruBody body(controller.get(), QStringLiteral("medium"), QStringLiteral("system"), true, {},
                            [&](qreal position, qreal) { reported = position; });
        // The width is set before typing, so the text wraps at it from the first key.
        body.resize(width, 300);
        body.show();
        // The paragraph's trailing space is left off and a full stop typed instead, so the last
        // report comes from a visible character at the end.
        QTest::keyClicks(body.textField(), paragraph.left(paragraph.size() - 1));
        QTest::keyClicks(body.textField(), QStringLiteral("."));
        return reported;
    };
    const qreal narrow = caretAtEnd(300);
    const qreal wide = caretAtEnd(900);
    EXPECT_GT(wide, 0);
    // A third of the width needs about three times the lines; the factor 1.5 leaves room for font
    // differences and offsets.
    EXPECT_GT(narrow, wide * 1.5);
}

} // namespace
