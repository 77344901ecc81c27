/*
 * Has the user retype their account details, compares them with the signed-in user and runs the
 * deletion as a coroutine. confirm() validates the form, puts the dialog into its loading state
 * and launches deleteAccount(), which sends the request, logs out, stops the sync schedule and
 * closes the dialog. The final step hands a logout event to the authentication bloc. The dialog
 * may be closed while a request is under way, so what the coroutine needs after its first wait is
 * copied into locals beforehand.
 */
#include "app/features/auth/widgets/delete_account_dialog.h"

#include "app/core/theme/theme_application.h"
#include "app/core/localization/language_change.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/core/state/async.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/styled_toast.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A free function because it runs while the base class is still being constructed, before the
// dialog has members of its own. The field names given here are the keys deleteAccount() later
// reads the values by.
Form *deletionForm(const User &user)
{
    const VeluLocalizations l10n;
    auto *form = new Form;
    auto *warning = new QLabel(l10n.deleteAccountHelp());
    warning->setObjectName(QStringLiteral("deleteAccountHelp"));
    warning->setTextFormat(Qt::PlainText);
    warning->setWordWrap(true);
    QPalette pal = warning->palette();
    pal.setColor(QPalette::WindowText, currentTokens().danger);
    warning->setPalette(pal);
    form->column()->addWidget(warning);
    form->column()->addSpacing(16);
    form->addField(new StyledTextField(QStringLiteral("username"),
                                       {.label = l10n.username(), .hint = l10n.username(),
                                        .validator = DeleteAccountDialog::usernameValidator(user.username)}));
    form->addField(new StyledTextField(QStringLiteral("email"),
                                       {.label = l10n.email(), .hint = l10n.email(),
                                        .validator = DeleteAccountDialog::emailValidator(user.email),
                                        .keyboardType = KeyboardType::email}));
    form->addField(new StyledPasswordField(
        {.label = l10n.password(), .hint = l10n.password(), .validator = DeleteAccountDialog::passwordValidator()}));
    return form;
}

FormDialogOptions dialogOptions()
{
    const VeluLocalizations l10n;
    return {.title = l10n.deleteAccount(),
            .confirmLabel = l10n.confirmDeleteAccount(),
            .confirmButtonColor = currentTokens().danger};
}

// Null when no SyncCubit is registered, which the main constructor accepts.
SyncCubit *registeredSync()
{
    return injector.isRegistered<SyncCubit>() ? &injector.get<SyncCubit>() : nullptr;
}

}  // namespace

DeleteAccountDialog::DeleteAccountDialog(QWidget *parent)
    : DeleteAccountDialog(&injector.get<AuthenticationBloc>(), registeredSync(),
                          injector.get<ProfileCubit>().state().user, parent)
{
}

// The base is initialised before the members, so deletionForm() reads `user` before it is moved
// into user_. The callback only captures `this` here; it runs when the user confirms.
DeleteAccountDialog::DeleteAccountDialog(AuthenticationBloc *auth, SyncCubit *sync, User user, QWidget *parent)
    : FormDialog(deletionForm(user), [this](FormDialogKey key) { confirm(key); }, dialogOptions(), parent),
      auth_(auth), sync_(sync), user_(std::move(user))
{
    onLanguageChange(this, [this] { retranslateDialog(); });
    setObjectName(QStringLiteral("deleteAccountDialog"));
    // The label was made inside deletionForm(), before this member existed, so it is fetched by
    // object name. The name must match the one set there.
    warning_ = form()->findChild<QLabel *>(QStringLiteral("deleteAccountHelp"));
}

Validator DeleteAccountDialog::usernameValidator(const QString &username)
{
    const VeluLocalizations l10n;
    // Compared exactly as stored: no trimming, letter case counts.
    return Validators::compose({Validators::required(l10n.requiredField()),
                                Validators::equal(username, l10n.inputFullRegisterInfo())});
}

Validator DeleteAccountDialog::emailValidator(const QString &email)
{
    const VeluLocalizations l10n;
    // An address has to be present, be well formed and equal the stored one; the last check makes
    // this a confirmation rather than a plain email field.
    return Validators::compose({Validators::required(l10n.requiredField()), Validators::email(l10n.invalidFormat()),
                                Validators::equal(email, l10n.inputFullRegisterInfo())});
}

// Only presence is checked here, as there is no local password to compare with; what was typed
// goes to the server with the request.
Validator DeleteAccountDialog::passwordValidator()
{
    return Validators::required(VeluLocalizations().requiredField());
}

void DeleteAccountDialog::confirm(FormDialogKey key)
{
    form()->save();
    // Invalid input stops here, before the loading state, so the user can correct it and confirm
    // again.
    if (!form()->validate()) return;
    // Each exit of deleteAccount() calls key.finish() to end this state; a new exit must do so
    // too.
    key.loading();
    launch(deleteAccount(key), QStringLiteral("deleting the account"));
}

// `key` is taken by value so that it lives in the coroutine's frame. Members are used only before
// the first co_await, because `this` may be gone afterwards.
QCoro::Task<void> DeleteAccountDialog::deleteAccount(FormDialogKey key)
{
    const VeluLocalizations l10n;
    if (!Global::isOnline) {
        StyledToast::info(l10n.deviceOffline());
        key.finish();
        co_return;
    }
    // The form belongs to the dialog, so its values are copied out before the coroutine first
    // waits.
    DeleteAccountParams params;
    params.userId = user_.id;
    params.username = form()->value(QStringLiteral("username")).toString();
    params.email = form()->value(QStringLiteral("email")).toString();
    params.password = form()->value(QStringLiteral("password")).toString();
    // The holders outlive this dialog: once the account is gone the sign-out goes on
    // even when the dialog was closed meanwhile.
    AuthenticationBloc *auth = auth_;
    SyncCubit *sync = sync_;
    // Becomes null when the dialog is destroyed, which lets the code after the wait detect that.
    QPointer<DeleteAccountDialog> self(this);

    // A deletion that throws (a transport error) ends like a refused one.
    const DataResponse<bool> deleted = co_await guarded(auth->delete_(params));
    if (!deleted.success) {
        key.finish();
        // The failure is reported only while the dialog still exists; success is reported in
        // either case.
        if (self) StyledToast::fail(l10n.deleteFail());
        co_return;
    }
    StyledToast::success(l10n.deleteSuccess());
    // The local sign-out completes even when the server's logout fails; its answer is
    // not examined.
    co_await guarded(auth->logout());
    // Launched rather than awaited, so closing the dialog and signing out do not wait for the
    // schedule to stop.
    if (sync) launch(sync->stopScheduleSync(), QStringLiteral("stopping the sync schedule"));
    key.finish();
    key.dismiss();
    auth->add(AuthenticationLogoutRequested{});
}

void DeleteAccountDialog::retranslateDialog()
{
    // Called on each language change; the label is the only text replaced here.
    if (warning_) warning_->setText(VeluLocalizations().deleteAccountHelp());
}
