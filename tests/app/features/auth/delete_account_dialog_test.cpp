/*
 * Runs the delete-account dialog from typed input to the closed dialog and the signed-out session.
 * The validators are checked alone first; the widget tests then open the dialog over a real
 * AuthenticationBloc, fill the form, press confirm and read the outcome from the recorded calls,
 * the toasts and the fakes. Logout goes through the real LogoutUseCase, while login, auto login
 * and deletion are scripted. Answers other than the default success are scripted before confirm,
 * which moves the delay on and gathers toasts in a list that lasts for the whole test.
 */
#include "app/core/global/global.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/widgets/delete_account_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/widget_fixture.h"
#include "domain/usecases/auth/logout_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "fakes/ui/scripted_use_case.h"

#include <QLineEdit>

#include <stdexcept>

namespace {

// The dialog, the bloc and the stored profile all get this user, so a form that repeats its name
// and email passes the validators.
User deletingUser()
{
    User user;
    user.id = "u-1";
    user.username = "ada";
    user.email = "ada@example.org";
    return user;
}

TEST(DeleteAccountValidators, EachFieldChecksInItsOrder)
{
    const VeluLocalizations l10n;
    const Validator username = DeleteAccountDialog::usernameValidator("ada");
    const Validator email = DeleteAccountDialog::emailValidator("ada@example.org");
    const Validator password = DeleteAccountDialog::passwordValidator();
    // Empty is checked first, then the format, then the match: "ada@" is both malformed and not
    // the account's, and gets the format message. Blanks alone count as an empty password, but a
    // trailing blank in the username is not trimmed away.
    const struct {
        const char *name;
        const Validator &validator;
        QString value;
        std::optional<QString> message;
    } cases[] = {
        {"username empty", username, "", l10n.requiredField()},
        {"username other case", username, "Ada", l10n.inputFullRegisterInfo()},
        {"username with a blank", username, "ada ", l10n.inputFullRegisterInfo()},
        {"username exact", username, "ada", std::nullopt},
        {"email empty", email, "", l10n.requiredField()},
        {"email malformed", email, "ada@", l10n.invalidFormat()},
        {"email well formed, not the account's", email, "bob@example.org", l10n.inputFullRegisterInfo()},
        {"email exact", email, "ada@example.org", std::nullopt},
        {"password empty", password, "  ", l10n.requiredField()},
        {"password given", password, "pw", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(c.validator(c.value), c.message) << c.name;
}

class DeleteAccount : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // isOnline is shared state and one test turns it off, so the old value is kept for
        // TearDown.
        savedOnline = Global::isOnline;
        Global::isOnline = true;
        profiles->profile = Profile();
        profiles->profile->user = deletingUser();
        profiles->profile->authenticated = true;
        auth = std::make_unique<AuthenticationBloc>(std::make_shared<LogoutUseCase>(profiles, users), login, autoLogin,
                                                    deleteAccount, deletingUser());
    }
    void TearDown() override
    {
        Global::isOnline = savedOnline;
        WidgetFixture::TearDown();
        // The dialog was given a bare pointer to the bloc, so the bloc goes last, after the base
        // teardown.
        auth.reset();
    }

    DeleteAccountDialog *open()
    {
        auto *dialog = new DeleteAccountDialog(auth.get(), nullptr, deletingUser());
        StyledDialog::show(dialog);
        settle();
        return dialog;
    }
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to pass for
    // typing. A failed ASSERT leaves only this helper, and the calling test runs on.
    static void type(DeleteAccountDialog *dialog, const char *name, const QString &text)
    {
        auto *field = dynamic_cast<StyledTextField *>(dialog->form()->field(name));
        ASSERT_NE(field, nullptr) << name;
        field->lineEdit()->setText(text);
        field->lineEdit()->textEdited(text);
    }
    static void fill(DeleteAccountDialog *dialog)
    {
        type(dialog, "username", "ada");
        type(dialog, "email", "ada@example.org");
        type(dialog, "password", "secret");
    }
    // Presses confirm and runs the flow to its end, noting each toast shown.
    void confirm(DeleteAccountDialog *dialog)
    {
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // Each round handles events, notes a toast not seen before and lets one display time pass;
        // 20 rounds bound the loop when nothing more comes.
        for (int i = 0; i < 20; ++i) {
            processEvents();
            if (auto *t = qobject_cast<StyledToast *>(host->currentToast()); t && t != lastToast) {
                lastToast = t;
                toasts << t->message();
            }
            // Lets each toast's time pass, so the next one shows.
            if (delay->pendingCount() > 0) delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        }
    }

    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    std::shared_ptr<ScriptedUseCase<User, LoginParams>> login = std::make_shared<ScriptedUseCase<User, LoginParams>>();
    std::shared_ptr<ScriptedUseCase<bool>> autoLogin = std::make_shared<ScriptedUseCase<bool>>();
    // The default answer, given when nothing is queued, is success.
    std::shared_ptr<ScriptedUseCase<bool, DeleteAccountParams>> deleteAccount =
        std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>(DataResponse<bool>::ok(true));
    std::unique_ptr<AuthenticationBloc> auth;
    QStringList toasts;
    // Turns null when the toast is deleted, so a later toast at the same address still counts as
    // new.
    QPointer<StyledToast> lastToast;
    bool savedOnline = true;
};

TEST_F(DeleteAccount, NothingIsSentForWrongInputOrOffline)
{
    const VeluLocalizations l10n;
    DeleteAccountDialog *dialog = open();
    EXPECT_EQ(dialog->confirmButton()->label()->text(), l10n.confirmDeleteAccount());
    EXPECT_EQ(dialog->warning()->text(), l10n.deleteAccountHelp());
    fill(dialog);
    type(dialog, "username", "ADA");
    confirm(dialog);
    EXPECT_EQ(dialog->form()->field("username")->errorText(), l10n.inputFullRegisterInfo());

    // The username is put right again, so that being offline is the one thing left to stop the
    // request.
    type(dialog, "username", "ada");
    Global::isOnline = false;
    confirm(dialog);
    // One entry after two confirms: the wrong username showed its error at the field and no toast.
    EXPECT_EQ(toasts, QStringList{l10n.deviceOffline()});
    EXPECT_TRUE(deleteAccount->calls.isEmpty());
    EXPECT_EQ(host->dialogCount(), 1);
    EXPECT_FALSE(dialog->confirmButton()->isLoading());
}

TEST_F(DeleteAccount, AThrowOrARefusalEndsWithOneToastAndTheFormKept)
{
    const VeluLocalizations l10n;
    deleteAccount->throwNext(std::runtime_error("connection reset"));
    deleteAccount->queue(DataResponse<bool>::ok(true));  // taken by the throwing call
    deleteAccount->queue(DataResponse<bool>::fail(makeFailure(), false));
    DeleteAccountDialog *dialog = open();
    fill(dialog);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        confirm(dialog);
        // The list grows across attempts, so a size equal to the attempt number means one toast
        // for each confirm.
        EXPECT_EQ(toasts.size(), attempt);
        EXPECT_EQ(toasts.last(), l10n.deleteFail());
        EXPECT_EQ(host->dialogCount(), 1);
        EXPECT_FALSE(dialog->confirmButton()->isLoading());
        EXPECT_EQ(dialog->form()->currentValue("username"), "ada");
        EXPECT_EQ(dialog->form()->currentValue("password"), "secret");
    }
    EXPECT_EQ(auth->state().status, AuthenticationStatus::authenticated);
    EXPECT_FALSE(users->wasCalled("logout"));
}

TEST_F(DeleteAccount, SuccessSignsOutLocallyEvenWhenTheServerLogoutFails)
{
    const VeluLocalizations l10n;
    // Makes the server's part of the logout fail, so the signed-out state checked below has to
    // come from the local part.
    users->failOn << "logout";
    DeleteAccountDialog *dialog = open();
    fill(dialog);
    type(dialog, "email", "ada@example.org");
    confirm(dialog);

    ASSERT_EQ(deleteAccount->calls.size(), 1);
    const DeleteAccountParams sent = deleteAccount->calls.first();
    EXPECT_EQ(sent.userId, "u-1");
    EXPECT_EQ(sent.username, "ada");
    EXPECT_EQ(sent.email, "ada@example.org");
    EXPECT_EQ(sent.password, "secret");
    EXPECT_EQ(toasts.value(0), l10n.deleteSuccess());
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_TRUE(users->wasCalled("logout"));
    // The local session is gone all the same: the root routes to "/login" on this state.
    EXPECT_EQ(auth->state().status, AuthenticationStatus::unauthenticated);
    // The profile saved last is the one that counts; ASSERT keeps last() from being called on an
    // empty list.
    ASSERT_FALSE(profiles->saved.isEmpty());
    EXPECT_FALSE(profiles->saved.last().authenticated);
    EXPECT_TRUE(profiles->saved.last().user.id.isEmpty());
    EXPECT_FALSE(users->hasCookies);
}

}  // namespace
