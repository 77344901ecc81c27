/*
 * Checks how the author gives the next card a title of their own. Ctrl+Alt+T opens the dialog;
 * saving applies the field's rules first and only then looks the title up, with the answer
 * scripted on getByTitle. A refused title leaves the dialog open with an error under the field,
 * while an accepted one is held by the window until a card is sent under it. Answers must be
 * queued before enter(), because its Return key starts the lookup.
 */
#include "card_float_fixture.h"

#include "app/features/slip_box/widgets/card_float_title_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QLineEdit>
#include <stdexcept>

namespace {

class CardFloatTitleDialogTest : public CardFloatFixture {
protected:
    // Null when the top dialog is of another type or there is none, which is how the tests tell
    // that it has closed.
    CardFloatTitleDialog *dialog() const
    {
        return qobject_cast<CardFloatTitleDialog *>(OverlayHost::installed()->topDialog());
    }
    FormField *titleField() const { return dialog()->form()->field(QStringLiteral("title")); }
    void enter(const QString &title)
    {
        auto *field = dynamic_cast<StyledTextField *>(titleField());
        // ASSERT_NE returns from this helper only, so the calling test runs on after a failure
        // here.
        ASSERT_NE(field, nullptr);
        field->lineEdit()->setFocus();
        // The field opens already filled; without the selection the typed title would be added to
        // the old one instead of replacing it.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), title);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        processEvents();
    }
    void openDialog()
    {
        press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_NE(dialog(), nullptr);
    }
};

TEST_F(CardFloatTitleDialogTest, StartsFromTheTimeStampAndClosesOnTheUnchangedTitleWithoutALookup)
{
    open();
    openDialog();
    EXPECT_EQ(dialog()->initialTitle(), QStringLiteral("20240501093000"));
    EXPECT_EQ(titleField()->fieldValue().toString(), QStringLiteral("20240501093000"));

    QTest::keyClick(dynamic_cast<StyledTextField *>(titleField())->lineEdit(), Qt::Key_Return);
    processEvents();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(getByTitle->calls.isEmpty());
    // Unchanged: nothing was chosen, the card still takes its own stamp.
    EXPECT_EQ(screen->chosenTitle(), QString());
}

// Three blanks count as no title, and 101 characters is one past the limit of 100. Each is refused
// before a lookup is made.
TEST_F(CardFloatTitleDialogTest, RefusesWhatTheRulesDoNotAllow)
{
    const VeluLocalizations texts;
    const struct {
        QString title;
        QString message;
    } cases[] = {
        {QString(), texts.requiredField()},
        {QStringLiteral("   "), texts.requiredField()},
        {QString(101, QLatin1Char('x')), texts.lengthRangeMessage(1, 100)},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.size());
        openDialog();
        titleField()->setFieldValue(c.title);
        dialog()->save();
        processEvents();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(titleField()->errorText(), c.message);
        // A refusal leaves the dialog open, so each round closes it before the next one opens its
        // own.
        StyledDialog::dismiss();
        processEvents();
    }
    EXPECT_TRUE(getByTitle->calls.isEmpty());
    EXPECT_EQ(screen->chosenTitle(), QString());
}

TEST_F(CardFloatTitleDialogTest, ATitleInUseIsRefusedUnderTheField)
{
    getByTitle->queue(DataResponse<Card>::ok(Card{.title = QStringLiteral("Taken"), .id = QStringLiteral("c1")}));
    open();
    openDialog();
    enter(QStringLiteral("Taken"));

    ASSERT_EQ(getByTitle->calls.size(), 1);
    // The lookup carries just the title and the author, with no content.
    const Card probe = getByTitle->calls.first().card;
    EXPECT_EQ(probe.title, QStringLiteral("Taken"));
    EXPECT_EQ(probe.author, User{.id = QStringLiteral("u1")});
    EXPECT_TRUE(probe.content.isEmpty());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(titleField()->errorText(), VeluLocalizations().itemExist(VeluLocalizations().title()));
    EXPECT_EQ(screen->chosenTitle(), QString());
}

// Only a card that is found blocks a title: an empty success, a failure and an exception each let
// it through.
TEST_F(CardFloatTitleDialogTest, AFreeTitleOrAFailedLookupBecomesTheNextCardsTitle)
{
    const struct {
        const char *name;
        std::function<void(ScriptedUseCase<Card, CardParams> &)> answer;
    } cases[] = {
        {"no such card", [](auto &lookup) { lookup.queue(DataResponse<Card>::ok()); }},
        {"the lookup failed", [](auto &lookup) { lookup.queue(DataResponse<Card>::fail()); }},
        {"the lookup threw", [](auto &lookup) { lookup.throwNext(std::runtime_error("offline")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded calls outlive a round; uncleared, the second round would count 2 sends
        // where 1 is expected.
        createCard->calls.clear();
        open();
        // An empty editor is not sent, so the save further down needs some text.
        write(QStringLiteral("body"));
        c.answer(*getByTitle);
        openDialog();
        enter(QStringLiteral("Reading list"));
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(screen->chosenTitle(), QStringLiteral("Reading list"));
        EXPECT_TRUE(field()->hasFocus());
        // The window names it above the text until the card goes.
        QWidget *note = screen->chosenTitleNote();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(screen->shownChosenTitle(), QStringLiteral("Reading list"));
        // geometry() is relative to the note's parent, so the field's corner is mapped there too.
        // A note at y 40 and 20 high has its bottom at 59, which passes for a field starting at
        // 60.
        EXPECT_LE(note->geometry().bottom(), field()->mapTo(note->parentWidget(), QPoint()).y());

        // The dialog shows the chosen title next time; the card is sent under it.
        openDialog();
        EXPECT_EQ(titleField()->fieldValue().toString(), QStringLiteral("Reading list"));
        // Dismissing without saving must keep the title chosen earlier; the send below relies on
        // it.
        StyledDialog::dismiss();
        processEvents();
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(createCard->calls.size(), 1);
        EXPECT_EQ(createCard->calls.first().card.title, QStringLiteral("Reading list"));
        // A successful send uses the title up, so the following card starts without one.
        EXPECT_EQ(screen->chosenTitle(), QString());
        EXPECT_FALSE(screen->chosenTitleNote()->isVisible());
    }
}

} // namespace
