#pragma once

#include "core/utils/date_time.h"
#include "domain/entities/profile.h"

#include "app/widgets/button/loading_elevated_button.h"

#include <QCoroTask>
#include <QPointer>
#include <QSize>
#include <QWidget>

class AuthenticationBloc;
class Form;
class ProfileCubit;
class QLabel;
class QToolButton;
class StyledCheckboxField;
class StyledPasswordField;
class StyledTextField;
class TypewriterTitle;

// The sign-in screen: logo, the typed-out product name, the account name, password and
// "remember password" form, the login button and the links to the registration and
// password-recovery pages. A successful sign-in only tells AuthenticationBloc the user;
// the root object then leaves the screen.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{400, 520};
    // A remembered password is offered for this many whole days after the last sign-in.
    static constexpr qint64 rememberedDays = 14;
    static constexpr int resultPauseMs = 300;

    // Without holders, the registered ones.
    explicit LoginScreen(QWidget *parent = nullptr, AuthenticationBloc *auth = nullptr,
                         ProfileCubit *profile = nullptr);

    // The password the form starts with: the remembered one while it is still offered.
    static QString initialPassword(const Profile &profile, const DateTime &now);
    // The web page at `path` on the product's web host; invalid unless http or https.
    static QUrl webPage(const QString &path);

    Form *form() const { return form_; }
    LoadingElevatedButton *loginButton() const { return loginButton_; }
    TypewriterTitle *title() const { return title_; }

private:
    void retranslate();
    void submit();
    QCoro::Task<void> onLogined();
    static void openWebPage(const QString &path);

    AuthenticationBloc *auth_;
    ProfileCubit *profile_;
    Form *form_ = nullptr;
    StyledTextField *username_ = nullptr;
    StyledPasswordField *password_ = nullptr;
    StyledCheckboxField *remember_ = nullptr;
    QPointer<LoadingElevatedButton> loginButton_;
    TypewriterTitle *title_ = nullptr;
    QToolButton *forgotPassword_ = nullptr;
    QToolButton *signUp_ = nullptr;
    QLabel *noAccount_ = nullptr;
};
