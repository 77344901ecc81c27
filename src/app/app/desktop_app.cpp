#include "app/app/desktop_app.h"

#include "app/core/global/application_info.h"
#include "app/app/bootstrap.h"
#include "app/app/desktop_window.h"
#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/error/error_bloc.h"
#include "app/core/global/global.h"
#include "app/core/localization/locale_cubit.h"
#include "app/core/network/network_cubit.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/system_hot_key.h"
#include "app/core/platform/window_effect.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/shortcuts/custom_single_activator.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/core/vendor/vendor_cubit.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/tooltip_placement.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/shell/window/window_actions.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/errors.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"
#include "domain/usecases/auth/auto_login_usecase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUuid>

namespace {

enum class Shortcut { maximize, toggleTheme, toggleSideMenu, keymap, settings, closeDialog, toggleOpacity };

struct ShortcutBinding {
    CustomSingleActivator activator;
    Shortcut action;
};

const std::vector<ShortcutBinding> &shortcutTable()
{
    static const std::vector<ShortcutBinding> table{
        {CustomSingleActivator(Qt::Key_F11), Shortcut::maximize},
        {CustomSingleActivator(Qt::Key_L, {.alt = true, .control = true}), Shortcut::toggleTheme},
        {CustomSingleActivator(Qt::Key_H, {.alt = true, .control = true}), Shortcut::toggleSideMenu},
        {CustomSingleActivator(Qt::Key_F1), Shortcut::keymap},
        {CustomSingleActivator(Qt::Key_K, {.alt = true, .control = true}), Shortcut::settings},
        {CustomSingleActivator(Qt::Key_Escape), Shortcut::closeDialog},
        {CustomSingleActivator(Qt::Key_U, {.alt = true, .control = true}), Shortcut::toggleOpacity},
    };
    return table;
}

// The pauses before the automatic login is tried again while the service does not
// answer: the first, doubled after each try, up to the longest.
constexpr std::chrono::milliseconds firstAutoLoginRetry{5000};
constexpr std::chrono::milliseconds longestAutoLoginRetry{300000};

// A failure the service did not answer: no connection to it, a time-out, a 5xx.
bool isUnanswered(const FailurePtr &failure)
{
    return AutoLoginUseCase::serviceDidNotAnswer(DataResponse<bool>::fail(failure));
}

WindowManager *windowManager()
{
    return PlatformLayers::get().windowManager.get();
}

// Closes the open dialog and shows the factory's.
bool showFromFactory(const UiFactory<QWidget *()> &factory)
{
    StyledDialog::dismiss();
    if (QWidget *dialog = factory.make())
        StyledDialog::show(dialog);
    return true;
}


} // namespace

DesktopApp::DesktopApp(QObject *parent) : QObject(parent), router_(&injector.get<RouterDelegates>())
{
    // Closing the window ends the program only once the saves are written.
    QApplication::setQuitOnLastWindowClosed(false);
    keepToolTipsOnScreen(*QCoreApplication::instance());
    window_ = std::make_unique<DesktopWindow>(router_);
    scope_ = new LocalizationScope(window_.get());
    host_ = new OverlayHost(window_.get());
    if (auto *manager = dynamic_cast<QtWindowManager *>(windowManager()))
        manager->attach(window_.get());
    qApp->installEventFilter(this);
    listenToHolders();
}

DesktopApp::~DesktopApp()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (injector.isRegistered<SyncCubit>())
        injector.get<SyncCubit>().dispose();
    if (auto *manager = dynamic_cast<QtWindowManager *>(windowManager()); manager && manager->window() == window_.get())
        manager->attach(nullptr);
}

void DesktopApp::maximizeOrRestore()
{
    WindowActions::maximizeOrRestore();
}

void DesktopApp::setWindowEffect(bool dark)
{
    if (!Global::isWindows11)
        return;
    if (const auto effect = PlatformLayers::get().windowEffect)
        effect->setEffect(window_.get(), dark ? Global::windowEffectDark : Global::windowEffectLight);
}

void DesktopApp::listenToHolders()
{
    // A paused application is silent: the white noise stops.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if ((state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) && injector.isRegistered<AudioCubit>())
            injector.get<AudioCubit>().stop();
    });
    ThemeCubit &theme = injector.get<ThemeCubit>();
    applyTheme(theme.state().themeData);
    setWindowEffect(theme.state().isDark());
    listenState(&theme, this, [this](const ThemeState &next) {
        applyTheme(next.themeData);
        setWindowEffect(next.isDark());
    });

    LocaleCubit &locale = injector.get<LocaleCubit>();
    listenState(&locale, this, [this](const LocaleState &) { launch(applyLocale(), QStringLiteral("changing the language failed")); });

    injector.get<ProfileCubit>().setOpacityApplier([](double opacity) {
        if (WindowManager *window = windowManager())
            window->setOpacity(opacity);
    });

    // A new page key closes the dialogs of the old route (toasts and loading stay).
    connect(router_, &RouterDelegates::navigated, this,
            [this](const QString &, const QString &pageKey, const QString &previousPageKey) {
                if (host_ && !previousPageKey.isEmpty() && pageKey != previousPageKey)
                    host_->dismissAllDialogs();
            });

    AuthenticationBloc &auth = injector.get<AuthenticationBloc>();
    listenState(&auth, this, [this](const AuthenticationState &next) {
        switch (next.status) {
        case AuthenticationStatus::unauthenticated:
            if (host_) {
                if (host_->isLoadingShown())
                    host_->endAllLoading();
                else
                    host_->dismissDialog();
            }
            router_->replace(RoutePaths::login);
            break;
        case AuthenticationStatus::authenticated:
            launch(initProfile(), QStringLiteral("preparing the signed-in profile failed"));
            break;
        case AuthenticationStatus::unknown:
            break;
        }
    });

    ErrorBloc &errors = injector.get<ErrorBloc>();
    listenState(&errors, this, [this](const ErrorState &next) {
        if (next.status != ErrorStatus::onHttpError || !next.failure)
            return;
        // A sign-out the service did not answer still signs out here, and says so.
        if (injector.get<AuthenticationBloc>().isSigningOut() && isUnanswered(next.failure))
            return;
        switch (next.failure->type) {
        case ErrorType::common:
            // The retries of the automatic login run on their own while the service is
            // away; the author is not told of each one.
            if (quietAutoLogins_ > 0 && isUnanswered(next.failure))
                break;
            StyledToast::fail(VeluLocalizations().commonErrorMessage());
            break;
        case ErrorType::network:
            StyledToast::info(VeluLocalizations().deviceOffline());
            break;
        case ErrorType::auth:
            injector.get<AuthenticationBloc>().add(AuthenticationLogoutRequested{});
            break;
        }
    });

    NetworkCubit &network = injector.get<NetworkCubit>();
    listenState(&network, this, [this](const NetworkState &next) {
        if (next.isConnected)
            launch(autoLogin(), QStringLiteral("the automatic login failed"));
    });
}

QCoro::Task<void> DesktopApp::applyLocale()
{
    QPointer<DesktopApp> self(this);
    const Locale locale = injector.get<LocaleCubit>().state().locale;
    co_await scope_->setLocale(locale);
    if (!self)
        co_return;
    // Qt's own texts follow, before the widgets set theirs.
    if (qtLocale_ != locale) {
        qtLocale_ = locale;
        qtTranslations_.apply(locale);
    }
    // Only a new language sets the texts again: en_US to en_GB changes nothing shown.
    if (std::exchange(languageCode_, locale.languageCode) != locale.languageCode && window_)
        announceLanguage();
}

void DesktopApp::announceLanguage()
{
    // Every widget sets its texts again (screens are not rebuilt for a language). A
    // window passes the change on to each of its children, so each hears it once.
    const QScopedValueRollback<bool> announcing(announcing_, true);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &change);
    }
}

QCoro::Task<void> DesktopApp::start()
{
    QPointer<DesktopApp> self(this);
    // Before the root first runs: no hot key an earlier root of this process left stays.
    if (!firstRunDone_)
        if (const auto hotKey = PlatformLayers::get().hotKey)
            hotKey->unregisterAll();
    co_await applyLocale();
    if (!self)
        co_return;

    router_->build();

    WindowManager *window = windowManager();
    if (window) {
        if (window->isMaximized())
            window->unmaximize();
        if (window->isMinimized())
            window->restore();
        window->center();
        window->setTitle(ApplicationInfo::productName());
        window->show();
    } else {
        window_->show();
    }
    Global::mediaSize = QSizeF(window_->size());

    if (!std::exchange(firstRunDone_, true)) {
        registerSystemHotKey();
        launch(checkUpdate(), QStringLiteral("the update check failed"));
        // Started on the stored session because the service did not answer.
        const auto &started = Bootstrap::startState();
        if (started && started->retryAutoLogin)
            scheduleAutoLoginRetry();
    }
}

void DesktopApp::registerSystemHotKey()
{
    const auto hotKey = PlatformLayers::get().hotKey;
    if (!hotKey)
        return;
    hotKeyId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QPointer<DesktopApp> self(this);
    const bool registered = hotKey->registerHotKey(Qt::Key_X, Global::ctrlKey | Qt::AltModifier, hotKeyId_, [self] {
        if (self)
            self->onHotKey();
    });
    if (!registered)
        Logger::info(QStringLiteral("the quick-capture hot key Ctrl+Alt+X is not available"));
}

void DesktopApp::onHotKey()
{
    WindowManager *window = windowManager();
    if (!window)
        return;
    if (window->isVisible() && !window->isMinimized() && router_->currentPath() == RoutePaths::cardFloat) {
        // Without our tray icon a hidden window could not be reached but by the hot key.
        hideOrMinimizeWindow();
        return;
    }
    router_->replace(RoutePaths::cardFloat);
    window->show();
    window->focus();
}

QCoro::Task<void> DesktopApp::checkUpdate()
{
    // A bad version text or a failed request ends the check without a word.
    try {
        if (!PlatformOs::current().isWindows())
            co_return;
        const bool online = co_await Helper::isConnected();
        if (!online)
            co_return;
        const QString running = Global::appVersion;
        const DataResponse<QVariantMap> answer = co_await injector.get<VendorCubit>().checkUpdate();
        if (!answer.success || !answer.data)
            co_return;
        const QVariantMap update = *answer.data;
        const QString latest = update.value(QStringLiteral("version")).toString();
        if (latest.isEmpty())
            co_return;
        const Profile profile = injector.get<ProfileCubit>().state();
        if (!profile.dimissUpdateVersion.isEmpty() && profile.dimissUpdateVersion == latest)
            co_return;
        if (Helper::versionCompare(running, latest) != -1)
            co_return;
        const QString notes = update
                                  .value(profile.locale == QLatin1String("zh_CN") ? QStringLiteral("updateContentCN")
                                                                                  : QStringLiteral("updateContentEN"))
                                  .toString();
        const QString url = update.value(QStringLiteral("windowsDownloadUrl")).toString();
        if (QWidget *dialog = UiFactories::updateDialog.make(latest, notes, url))
            StyledDialog::show(dialog);
    } catch (...) {
        Logger::error(QStringLiteral("the update check failed"), std::current_exception());
    }
}

QCoro::Task<void> DesktopApp::initProfile()
{
    QPointer<DesktopApp> self(this);
    const Profile profile = co_await injector.get<ProfileCubit>().getProfile();
    if (!self)
        co_return;
    // A language the author chose is theirs; until then the profile takes the language
    // the program already shows (the sign-in screen's), rather than its default.
    LocaleCubit &locale = injector.get<LocaleCubit>();
    locale.changeLocale(locale.isChosen() ? profile.locale : locale.localeText());
    if (profile.isFollowSystemTheme)
        injector.get<ThemeCubit>().changeTheme(Helper::isSystemDarkMode() ? AppThemes::dark : AppThemes::light);
    else
        injector.get<ThemeCubit>().changeTheme(profile.appTheme == 1 ? AppThemes::dark : AppThemes::light);
    injector.get<SideMenuCubit>().toggle(profile.showSideMenu);
    // The stored font is registered when its file is here; a sign-in downloads nothing.
    const QString fontKey = profile.desktopSetting ? profile.desktopSetting->fontFamily : QStringLiteral("system");
    if (injector.isRegistered<FontCubit>()) {
        FontCubit &fonts = injector.get<FontCubit>();
        if (fonts.checkFont(fontKey)) {
            co_await fonts.loadFont(fontKey);
            if (!self)
                co_return;
        }
    }
    QString route = RoutePaths::firstSync;
    if (profile.hasFirstSynced) {
        route = profile.desktopSetting ? profile.desktopSetting->defaultRoute : QString();
        if (route.isEmpty())
            route = RoutePaths::writing;
    }
    router_->replace(route);
}

QCoro::Task<void> DesktopApp::autoLogin()
{
    QPointer<DesktopApp> self(this);
    const DataResponse<bool> answer = co_await injector.get<AuthenticationBloc>().autoLogin();
    if (!self)
        co_return;
    if (answer.success) {
        autoLoginRetries_ = 0;
        co_return;
    }
    // A service that is away refuses nothing: the author goes on writing on the stored
    // session, and the login is tried again until the service answers.
    if (AutoLoginUseCase::serviceDidNotAnswer(answer)) {
        scheduleAutoLoginRetry();
        co_return;
    }
    autoLoginRetries_ = 0;
    injector.get<AuthenticationBloc>().add(AuthenticationLogoutRequested{});
}

void DesktopApp::scheduleAutoLoginRetry()
{
    if (std::exchange(autoLoginRetryPending_, true))
        return;
    launch(retryAutoLoginLater(), QStringLiteral("retrying the automatic login failed"));
}

QCoro::Task<void> DesktopApp::retryAutoLoginLater()
{
    QPointer<DesktopApp> self(this);
    const std::chrono::milliseconds pause(std::min<qint64>(
        qint64(firstAutoLoginRetry.count()) << std::min(autoLoginRetries_, 10), longestAutoLoginRetry.count()));
    ++autoLoginRetries_;
    co_await PlatformServices::delay().wait(pause);
    if (!self)
        co_return;
    autoLoginRetryPending_ = false;
    // Signed out meanwhile (a refusal, the author): there is no session to resume.
    if (injector.get<AuthenticationBloc>().state().status != AuthenticationStatus::authenticated) {
        autoLoginRetries_ = 0;
        co_return;
    }
    ++quietAutoLogins_;
    struct Quiet {
        QPointer<DesktopApp> app;
        ~Quiet()
        {
            if (app)
                --app->quietAutoLogins_;
        }
    } quiet{self};
    co_await autoLogin();
}

bool DesktopApp::handleShortcut(const QKeyEvent &event)
{
    for (const ShortcutBinding &binding : shortcutTable()) {
        if (!binding.activator.accepts(event))
            continue;
        switch (binding.action) {
        case Shortcut::maximize:
            if (!PlatformOs::current().isWindows())
                return false;
            maximizeOrRestore();
            return true;
        case Shortcut::toggleTheme:
            injector.get<ThemeCubit>().toggle();
            return true;
        case Shortcut::toggleSideMenu:
            injector.get<SideMenuCubit>().toggle();
            return true;
        case Shortcut::keymap:
            return showFromFactory(UiFactories::keymapDialog);
        case Shortcut::settings:
            return showFromFactory(UiFactories::settingDialog);
        case Shortcut::closeDialog:
            if (!host_ || host_->dialogCount() == 0) {
                // Without a dialog the key goes on to the focused widget.
                return false;
            }
            StyledDialog::dismiss();
            return true;
        case Shortcut::toggleOpacity:
            injector.get<ProfileCubit>().toggleOpacity();
            return true;
        }
    }
    return false;
}

bool DesktopApp::eventFilter(QObject *watched, QEvent *event)
{
    // What the first frame does not need starts once it is on the screen (a paint of
    // any widget of the window: the screen over it may cover the window itself).
    if (!firstFrameShown_ && event->type() == QEvent::Paint && window_ && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == window_.get()) {
        firstFrameShown_ = true;
        QTimer::singleShot(0, this, [] { PlatformServices::connectivity().follow(); });
    }
    // Installing Qt's catalogue makes the toolkit announce a language change of its own
    // to every window: the widgets hear the one announceLanguage sends, once.
    if (event->type() == QEvent::LanguageChange && !announcing_)
        return true;
    if (event->type() != QEvent::KeyPress || !window_)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only keys meant for the window (a key reaches each ancestor too; the widget
    // that has the focus is the one it is sent to first).
    if (!widget || widget->window() != window_.get())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (widget != (focus && focus->window() == window_.get() ? focus : window_.get()))
        return false;
    return handleShortcut(*static_cast<QKeyEvent *>(event));
}
