/*
 * Builds the sign-in form from the stored profile and carries out the sign-in. The constructor
 * creates the widgets inside a CompactScreenBox and ends with retranslate(), which sets the texts
 * and runs again on a language change. The login button and a submit from the password field both
 * lead through submit() to onLogined(), which validates, waits for the bloc's answer, pauses
 * briefly and then either shows a toast or adds the event that carries the user.
 */
#include "app/features/auth/pages/login_screen.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/injector.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/url_launcher.h"
#include "app/core/routes/route_table.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/widgets/compact_screen_box.h"
#include "app/features/auth/widgets/typewriter_title.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_checkbox_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/validators.h"
#include "app/widgets/overlay/open_link.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/platform/clock.h"
#include "core/platform/credential_store.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Whether a sign-in failed because the credential store, which keeps its token, could
// not be reached.
bool failedInTheCredentialStore(const FailurePtr &failure)
{
    // A failure need not hold an exception, and rethrowing a null exception pointer is undefined,
    // so both are checked first.
    if (!failure || !failure->error)
        return false;
    // The type of a held exception can only be learned by throwing it again; the catch-all keeps
    // any other type from leaving this function.
    try {
        std::rethrow_exception(failure->error);
    } catch (const CredentialStoreError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// One day in microseconds, 86,400,000,000. That is beyond 32 bits, so the LL on the first factor
// makes the whole product 64-bit.
constexpr qint64 dayUs = 24LL * 60 * 60 * 1000 * 1000;
const QMargins fieldInsets{0, 0, 0, 10};

// The parent owns the button, and the tap handler lives in the button's own connection, so both go
// away together.
QToolButton *linkButton(QWidget *parent, const QString &objectName, std::function<void()> onTap)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setLayoutDirection(Qt::RightToLeft); // the icon after the text
    button->setIconSize(QSize(14, 14));
    // The accent colour is fixed into the icon and the style sheet when they are made, so both are
    // made again on each theme change. The button is the connection's context, which ends the
    // calls once it is destroyed.
    const auto applyLook = [button] {
        const QColor accent = currentTokens().accentText;
        button->setIcon(glyphIcon(Glyphs::link, accent, 14));
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 1px; font-size: 12px; }")
                                  .arg(accent.name()));
    };
    applyLook();
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, button, applyLook);
    QObject::connect(button, &QToolButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

} // namespace

QString LoginScreen::initialPassword(const Profile &profile, const DateTime &now)
{
    // Without a recorded last sign-in the age of the password can't be told, so none is offered.
    if (!profile.rememberPassword || !profile.lastLogined)
        return {};
    // Whole days, rounded toward zero: a last sign-in in the future counts as 0 or fewer.
    const qint64 days = profile.lastLogined->microsecondsTo(now) / dayUs;
    // With rememberedDays at 14, a sign-in 14 days and 23 hours ago counts as 14 and still fills
    // the field, while one a full 15 days ago leaves it empty. A last sign-in 3 days in the future
    // gives -3, which also passes.
    return days <= rememberedDays ? profile.localPassword : QString();
}

QUrl LoginScreen::webPage(const QString &path)
{
    QString host = BuildConfig::current().webHost;
    // The paths start with a slash, so those at the end of the host are dropped: a host ending in
    // "/" joined with "/register" keeps one slash between them.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it.
    const QUrl url(host + path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is checked as well as the scheme, since an empty web host leaves just "/register",
    // which QUrl accepts as a relative address. Each refusal returns an empty QUrl, which
    // isValid() reports as invalid.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

void LoginScreen::openWebPage(const QString &path)
{
    // With no usable web address a tap on the link does nothing.
    const QUrl url = webPage(path);
    if (!url.isValid())
        return;
    openLink(url);
}

LoginScreen::LoginScreen(QWidget *parent, AuthenticationBloc *auth, ProfileCubit *profile)
    : QWidget(parent), auth_(auth ? auth : &injector.get<AuthenticationBloc>()),
      profile_(profile ? profile : &injector.get<ProfileCubit>())
{
    // The callback uses widgets created further down, so it must not run before the constructor
    // has made them all.
    onLanguageChange(this, [this] { retranslate(); });
    const VeluLocalizations l;
    // A copy taken once: later changes of the profile don't alter what the form started with.
    const Profile p = profile_->state();

    auto *box = new CompactScreenBox(windowSize);
    QVBoxLayout *column = box->column();

    auto *logo = new QLabel(box);
    logo->setObjectName(QStringLiteral("loginLogo"));
    logo->setFixedSize(56, 56);
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/imgs/logo.png")));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    CompactScreenBox::fadeIn(logo);
    column->addSpacing(8);

    title_ = new TypewriterTitle(QString(), box);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    form_ = new Form(box);
    form_->setObjectName(QStringLiteral("loginForm"));
    StyledTextFieldOptions nameOptions;
    nameOptions.label = l.emailOrUsername();
    nameOptions.initialValue = p.lastLoginName;
    nameOptions.validator = Validators::required(l.requiredField());
    nameOptions.autofocus = true;
    nameOptions.keyboardType = KeyboardType::text;
    nameOptions.autofillHints = {QStringLiteral("username")};
    nameOptions.insets = fieldInsets;
    username_ = new StyledTextField(QStringLiteral("username"), nameOptions, form_);
    form_->addField(username_);

    StyledPasswordFieldOptions passwordOptions;
    passwordOptions.label = l.password();
    passwordOptions.initialValue = initialPassword(p, PlatformServices::clock().now());
    passwordOptions.validator = Validators::required(l.requiredField());
    // Submitting from the password field takes the same path as the button, including its guard
    // against a second run.
    passwordOptions.onSubmitted = [this](const QString &) { submit(); };
    passwordOptions.insets = fieldInsets;
    password_ = new StyledPasswordField(passwordOptions, form_);
    form_->addField(password_);

    auto *rememberRow = new QWidget(form_);
    auto *rememberLayout = new QHBoxLayout(rememberRow);
    rememberLayout->setContentsMargins(0, 0, 0, 0);
    rememberLayout->setSpacing(4);
    remember_ = new StyledCheckboxField(QStringLiteral("rememberPassword"), l.rememberPassword(), p.rememberPassword,
                                        rememberRow);
    remember_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // its label is never cut
    rememberLayout->addWidget(remember_);
    rememberLayout->addStretch(1);
    forgotPassword_ = linkButton(rememberRow, QStringLiteral("forgotPasswordButton"),
                                 [] { openWebPage(QStringLiteral("/forgot-password")); });
    rememberLayout->addWidget(forgotPassword_);
    // The row goes into the form as one line holding the checkbox and the link. The checkbox
    // inside it is registered separately, because onLogined() reads its value from the form by
    // name.
    form_->addField(rememberRow);
    form_->registerField(remember_);
    column->addWidget(form_);
    column->addSpacing(16);

    LoadingElevatedButtonOptions buttonOptions;
    buttonOptions.label = l.login();
    buttonOptions.width = 200;
    buttonOptions.borderRadius = 20;
    // Mint in both looks: the dark look's card colour would be grey on the grey box.
    buttonOptions.colorRole = &ThemeTokens::accentFill;
    loginButton_ = new LoadingElevatedButton([this] { submit(); }, buttonOptions, box);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(loginButton_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto *signUpRow = new QHBoxLayout;
    signUpRow->addStretch(1);
    noAccount_ = new QLabel(box);
    noAccount_->setObjectName(QStringLiteral("noAccountText"));
    noAccount_->setTextFormat(Qt::PlainText);
    signUpRow->addWidget(noAccount_);
    signUpRow->addSpacing(4);
    signUp_ = linkButton(box, QStringLiteral("signUpButton"), [] { openWebPage(QStringLiteral("/register")); });
    signUpRow->addWidget(signUp_);
    signUpRow->addStretch(1);
    column->addLayout(signUpRow);
    // Takes up the spare height below, so the content stays together at the top of the box.
    column->addStretch(1);

    CompactScreenBox::frame(this, box, RoutePaths::login);
    CompactScreenBox::fadeIn(box);
    // The two links and the text beside the sign-up link have no wording until this first call.
    retranslate();
}

void LoginScreen::retranslate()
{
    const VeluLocalizations l;
    username_->label()->setText(l.emailOrUsername());
    // A validator holds its message as text in the language it was made in, so a new one replaces
    // it.
    username_->setValidator(Validators::required(l.requiredField()));
    password_->label()->setText(l.password());
    password_->setValidator(Validators::required(l.requiredField()));
    QCheckBox *box = remember_->checkBox();
    box->setText(l.rememberPassword());
    // The styled indicator is wider than the size hint allows for: room for the whole label.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(box->text()) +
                         box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + 16);
    forgotPassword_->setText(l.forgotPassword());
    noAccount_->setText(l.noAccount());
    signUp_->setText(l.signUp());
    loginButton_->setLabel(l.login());
}

void LoginScreen::submit()
{
    // The signal handlers that call this can't await a coroutine, so the task is handed to launch.
    launch(onLogined(), QStringLiteral("the sign-in failed"));
}

QCoro::Task<void> LoginScreen::onLogined()
{
    // Becomes null when the screen is destroyed. Members may be touched after a co_await only once
    // this has been checked, since the window can close during the wait.
    QPointer<LoginScreen> self(this);
    form_->save();
    // A second submit while one runs does nothing: the button's busy flag is the guard.
    if (!loginButton_ || loginButton_->isBusy())
        co_return;
    if (!form_->validate()) {
        loginButton_->stop();
        // The keys go on where something is missing, not to the button.
        form_->focusFirstInvalid();
        co_return;
    }
    // Started before the first wait, so that a second submit arriving during the sign-in finds the
    // button busy.
    loginButton_->start();
    LoginParams params;
    params.account = form_->currentValue(QStringLiteral("username")).toString();
    params.password = form_->currentValue(QStringLiteral("password")).toString();
    params.rememberPassword = form_->currentValue(QStringLiteral("rememberPassword")).toBool();
    // A sign-in that throws (a transport error) ends as any failed one.
    const DataResponse<User> result = co_await guarded(auth_->login(params));
    if (!self)
        co_return;
    // The pause comes before success and failure alike, and the button is still busy during it.
    const std::chrono::milliseconds pause{resultPauseMs};
    co_await PlatformServices::delay().wait(pause);
    if (!self)
        co_return;
    // An answer marked successful still fails here if it has no user or an empty one; the bloc
    // would turn an empty user into the unauthenticated state, and the author would see no
    // message.
    if (!result.success || !result.data || isEmptyUser(*result.data)) {
        if (loginButton_)
            loginButton_->stop();
        // Where toasts stand it would cover the login button of this compact window.
        // The password was right when only the sign-in could not be kept.
        StyledToast::failLow(failedInTheCredentialStore(result.failure) ? VeluLocalizations().credentialStoreUnavailable()
                                                                        : VeluLocalizations().loginFail());
        // The fields are left as typed, so the author can correct them and submit again.
        co_return;
    }
    // The animation keeps running: the root object leaves the screen.
    auth_->add(AuthenticationUserChanged{*result.data});
}
