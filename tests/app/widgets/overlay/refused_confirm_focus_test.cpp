// A confirm refused by a dialog's checks gives the keys to the first field to correct,
// so what the author types next lands there and not on the button just pressed.
#include "../widget_fixture.h"

#include "app/features/auth/widgets/delete_account_dialog.h"
#include "app/features/slip_box/widgets/card_float_title_dialog.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace {

class RefusedConfirmFocus : public WidgetFixture {};

// Searches the dialog's descendants for a Form, then asks it for the field by name. The result is
// null when there is no form, no such field, or the field is not a StyledTextField, so callers
// must check it before use.
QLineEdit *lineOf(QWidget *dialog, const char *field)
{
    Form *form = dialog->findChild<Form *>();
    auto *text = form ? dynamic_cast<StyledTextField *>(form->field(QString::fromLatin1(field))) : nullptr;
    return text ? text->lineEdit() : nullptr;
}

// The assertion leaves only this function, not the test that calls it, so a missing field is
// reported and the calling row carries on.
void fill(QWidget *dialog, const char *field, const QString &value)
{
    QLineEdit *line = lineOf(dialog, field);
    ASSERT_NE(line, nullptr) << field;
    line->setText(value);
    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for typing. It is
    // emitted by hand so that listeners waiting for a person's edit hear this one too.
    Q_EMIT line->textEdited(value);
}

// Null for any dialog that is not a FormDialog; the marathon row passes its own lambda that
// reaches startButton() instead.
QWidget *formConfirm(QWidget *dialog)
{
    auto *form = qobject_cast<FormDialog *>(dialog);
    return form ? form->confirmButton() : nullptr;
}

// Each row shows a new dialog, leaves it with something wrong, presses its confirm button, and
// expects the dialog to stay open with the named field focused.
TEST_F(RefusedConfirmFocus, TheFirstFieldToCorrectTakesTheKeys)
{
    const tree_dialogs::UserId user = [] { return QStringLiteral("u-1"); };
    User account;
    account.id = "u-1";
    account.username = "ada";
    account.email = "ada@example.org";
    const struct {
        const char *name;
        std::function<QWidget *()> make;
        std::function<void(QWidget *)> refuse;  // leaves something to correct
        std::function<QWidget *(QWidget *)> confirm;
        const char *takesTheKeys;
    } cases[] = {
        {"account deletion, the e-mail left empty",
         [account] { return new DeleteAccountDialog(nullptr, nullptr, account); },
         [](QWidget *d) {
             // Username and password are filled and the e-mail is not, so focus has to pass over
             // the username. The next row leaves everything empty and expects the username itself.
             fill(d, "username", "ada");
             fill(d, "password", "pw");
         },
         formConfirm, "email"},
        {"account deletion, all empty", [account] { return new DeleteAccountDialog(nullptr, nullptr, account); },
         [](QWidget *) {}, formConfirm, "username"},
        {"new notebook without a title",
         [user] { return tree_dialogs::notebookDialog(nullptr, user, FormType::create, std::nullopt, {}); },
         [](QWidget *d) { fill(d, "title", ""); }, formConfirm, "title"},
        {"new story without a title",
         [user] { return tree_dialogs::storyDialog(nullptr, user, FormType::create, "n-1", std::nullopt, {}); },
         [](QWidget *d) { fill(d, "title", "   "); }, formConfirm, "title"},
        {"renamed group with a title too long",
         [user] {
             // The group starts with a title and the refuse step swaps it for 101 letters, so this
             // refusal is about length rather than emptiness.
             Page group;
             group.id = "g-1";
             group.title = "Part one";
             return tree_dialogs::groupDialog(nullptr, user, FormType::edit, "s-1", group, {});
         },
         [](QWidget *d) { fill(d, "title", QString(101, 'a')); }, formConfirm, "title"},
        {"card title emptied", [] { return new CardFloatTitleDialog({}, QString(), nullptr, "u-1"); },
         [](QWidget *d) { fill(d, "title", ""); }, formConfirm, "title"},
        {"marathon with a time that is no number", [] { return new WritingMarathonDialog(nullptr, std::nullopt); },
         [](QWidget *d) {
             auto *marathon = qobject_cast<WritingMarathonDialog *>(d);
             for (StyledToggleField *choice : {marathon->wordGoalChoice(), marathon->timeChoice()}) {
                 SegmentedControl *control = choice->control();
                 QTest::mouseClick(control, Qt::LeftButton, {},
                                   control->segmentRect(WritingMarathonDialog::customChoice).center());
             }
             // A numeric word goal leaves the time as the one to correct, so focus must land on
             // the second custom field.
             fill(d, "customWordGoal", "500");
             fill(d, "customTime", "ten");
         },
         [](QWidget *d) -> QWidget * { return qobject_cast<WritingMarathonDialog *>(d)->startButton(); },
         "customTime"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *content = c.make();
        StyledDialog::show(content);
        settle();
        QPointer<QWidget> dialog(host->topDialog());
        ASSERT_EQ(dialog, content);
        c.refuse(dialog);
        QWidget *button = c.confirm(dialog);
        ASSERT_NE(button, nullptr);
        // Pressed as a person does: the button has the keys when the checks refuse.
        button->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);
        // Queued work runs first, so a close or focus change that was posted has taken effect
        // before the checks.
        settle();
        ASSERT_EQ(host->topDialog(), dialog.data()) << "the refused dialog closed";
        QLineEdit *expected = lineOf(dialog, c.takesTheKeys);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // Clears the host before the next row, whose topDialog() check expects its own content.
        host->dismissAllDialogs();
        settle();
    }
}

}  // namespace
