#pragma once

#include "app/widgets/form/validators.h"
#include "app/widgets/overlay/form_dialog.h"
#include "domain/entities/user.h"

#include <QCoroTask>

class AuthenticationBloc;
class QLabel;
class SyncCubit;

// Deletes the signed-in account on the server once the user has typed its username,
// email and password again; then signs out locally and lets the root send the user to
// the sign-in screen.
class DeleteAccountDialog : public FormDialog {
    Q_OBJECT

public:
    // The application's holders and the profile's user.
    explicit DeleteAccountDialog(QWidget *parent = nullptr);
    // `sync` may be null (nothing to stop).
    DeleteAccountDialog(AuthenticationBloc *auth, SyncCubit *sync, User user, QWidget *parent = nullptr);

    QLabel *warning() const { return warning_; }

    // The checks of the three fields against the signed-in user.
    static Validator usernameValidator(const QString &username);
    static Validator emailValidator(const QString &email);
    static Validator passwordValidator();

private:
    void confirm(FormDialogKey key);
    QCoro::Task<void> deleteAccount(FormDialogKey key);
    void retranslateDialog();

    AuthenticationBloc *auth_;
    SyncCubit *sync_;
    User user_;
    QLabel *warning_ = nullptr;
};
