/*
 * Drives the desktop application object against fakes for the window manager, tray, hot key,
 * connectivity, delays and use cases. startApp registers the holders for a profile, starts the
 * application and shows its real window. Input then goes in as key and mouse clicks, tray events
 * or holder events, and the results are read from the router, the overlay host, the holders'
 * states and the calls the fakes recorded. Reactions are often queued, so processEvents runs
 * before they are checked. The application has to be gone before the fixture's services are, which
 * TearDown and the loops over cases both see to.
 */
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/shell_fixture.h"
#include "app/core/error/error_bloc.h"
#include "app/core/global/global.h"
#include "app/core/routes/route_host.h"
#include "app/core/routes/route_table.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/shell/window/window_buttons.h"
#include "app/shell/window/window_title_bar.h"
#include "app/core/platform/platform_layers.h"
#include "app/l10n/velu_localizations.h"
#include "core/utils/errors.h"

#include "app/core/localization/locale_cubit.h"
#include "app/l10n/intl.h"
#include "app/shell/window/resize_frame.h"
#include "fakes/fake_preferences_store.h"

#include "app/core/platform/qt_file_dialogs.h"
#include <QAbstractProxyModel>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QApplication>
#include <QScreen>

namespace {

class DesktopAppTest : public ShellFixture {
protected:
    // The application goes first, while what it listens to is still there. The tray-created mark
    // belongs to the class and not to one window, so without the reset it would carry over into
    // the next test.
    void TearDown() override
    {
        app.reset();
        WindowsWindowButtons::resetTrayCreated();
        ShellFixture::TearDown();
    }

    // The holders come before the application, which works on them. The profile decides where the
    // start ends: an empty one leads to the login route, signedInProfile() to the writing route.
    DesktopApp &startApp(const Profile &profile)
    {
        startHolders(profile);
        app = std::make_unique<DesktopApp>();
        awaitTask(app->start());
        // The fake window manager only records: the real window shows for the clicks.
        app->window()->show();
        return *app;
    }

    RouterDelegates &router() { return injector.get<RouterDelegates>(); }

    // The name goes on the content, so that a test with several dialogs can tell which one is
    // left.
    static QWidget *openDialog(const QString &name)
    {
        auto *content = new QLabel(name);
        content->setObjectName(name);
        StyledDialog::show(content);
        return content;
    }

    // A pointer, so that TearDown and the loops can end an application at a chosen moment and
    // build another in the same test.
    std::unique_ptr<DesktopApp> app;
};

TEST_F(DesktopAppTest, StartShowsTheGuardedFirstRouteAndRegistersTheHotKeyOnce)
{
    startApp(Profile());
    EXPECT_EQ(router().currentPath(), RoutePaths::login);
    EXPECT_EQ(app->window()->routeHost()->currentScreen()->objectName(), QStringLiteral("login"));
    EXPECT_TRUE(windowManager->isVisible());
    // Older registrations are dropped once before the new one is made. The id is a random UUID, so
    // the test checks its version and not a fixed text.
    EXPECT_EQ(hotKey->unregisterAllCalls, 1);
    ASSERT_EQ(hotKey->registered.size(), 1u);
    const auto &[id, registration] = *hotKey->registered.begin();
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    EXPECT_EQ(registration.key, Qt::Key_X);
    EXPECT_EQ(registration.modifiers, Qt::ControlModifier | Qt::AltModifier);

    // A second start must leave the hot key alone: the count stays 1 instead of growing to 2.
    awaitTask(app->start());
    EXPECT_EQ(hotKey->registered.size(), 1u);
}

// The network service is followed once the window's first frame is painted, not
// before: loading its backend is no part of the way to the first frame.
TEST_F(DesktopAppTest, TheNetworkIsFollowedOnceAfterTheFirstFrame)
{
    // Built by hand because startApp also shows the window, and the first check needs a started
    // application that has not painted yet.
    startHolders(Profile());
    app = std::make_unique<DesktopApp>();
    awaitTask(app->start());
    processEvents();
    EXPECT_EQ(connectivity->followCalls, 0);

    app->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
    // Following starts some time after the window is exposed, so this polls for up to 50 times 10
    // ms, half a second, and stops at the first call.
    for (int i = 0; i < 50 && connectivity->followCalls == 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(connectivity->followCalls, 1);

    // A later paint is not a first frame, so the count has to stay at 1.
    app->window()->repaint();
    processEvents();
    EXPECT_EQ(connectivity->followCalls, 1);
    // The window's icon is the logo, read without asking every image plugin.
    EXPECT_EQ(app->window()->windowIcon().availableSizes(),
              QList<QSize>{QImage(QStringLiteral(":/assets/imgs/logo.png")).size()});
}

TEST_F(DesktopAppTest, ApplicationShortcutsOnLinux)
{
    startApp(signedInProfile());
    QWidget *window = app->window();
    ThemeCubit &theme = injector.get<ThemeCubit>();
    SideMenuCubit &sideMenu = injector.get<SideMenuCubit>();
    ProfileCubit &profile = injector.get<ProfileCubit>();

    const AppThemes themeBefore = theme.state().theme;
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NE(theme.state().theme, themeBefore);
    QTest::keyClick(window, Qt::Key_L, Qt::AltModifier);  // Alt+L alone does nothing
    // Shift on top makes it another combination. After this click and the one before it, the theme
    // must not be back at themeBefore.
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_NE(theme.state().theme, themeBefore);

    const bool menuBefore = sideMenu.state().isShow;
    QTest::keyClick(window, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NE(sideMenu.state().isShow, menuBefore);

    // Emptied so that the comparison below is exact: the key press has to set the opacity once and
    // do nothing else to the window.
    windowManager->calls.clear();
    QTest::keyClick(window, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(profile.state().desktopSetting->enableWindowOpacity);
    EXPECT_EQ(windowManager->calls, QStringList{QStringLiteral("setOpacity(0.87)")});

    // F11 maximises only on Windows.
    QTest::keyClick(window, Qt::Key_F11);
    EXPECT_FALSE(windowManager->isMaximized());

    openDialog(QStringLiteral("first"));
    openDialog(QStringLiteral("second"));
    // Escape closes the top dialog alone, so of the two the one opened first is left.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EQ(app->overlayHost()->dialogCount(), 1);
    // The name may sit on the dialog itself or on a label inside it; either place counts.
    EXPECT_EQ(app->overlayHost()->topDialog()->findChild<QLabel *>(QStringLiteral("first")) != nullptr ||
                  app->overlayHost()->topDialog()->objectName() == QStringLiteral("first"),
              true);
}

TEST_F(DesktopAppTest, OnWindowsF11MaximisesAndTheCaptionButtonFollows)
{
    // Has to come before the start: the title bar chooses its button style by the platform when it
    // is built.
    useOs(PlatformOs::Kind::windows, QStringLiteral("Windows 10 build 19045"));
    startApp(signedInProfile());
    auto *bar = app->window()->findChild<WindowTitleBar *>();
    ASSERT_NE(bar, nullptr);
    auto *buttons = qobject_cast<WindowsWindowButtons *>(bar->windowButtons());
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->maximizeButton(), nullptr);
    EXPECT_EQ(buttons->maximizeGlyph(), CaptionGlyph::maximize);

    // The key and the caption button work on one window state. F11 maximises and turns the glyph
    // to restore, then a click on the button takes the window back and the glyph with it.
    QTest::keyClick(app->window(), Qt::Key_F11);
    EXPECT_TRUE(windowManager->isMaximized());
    EXPECT_EQ(buttons->maximizeGlyph(), CaptionGlyph::restore);
    QTest::mouseClick(buttons->maximizeButton(), Qt::LeftButton);
    EXPECT_FALSE(windowManager->isMaximized());
    EXPECT_EQ(buttons->maximizeGlyph(), CaptionGlyph::maximize);

    // The quick-capture window has no maximise button in either style.
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "Windows" : "round");
        useOs(windows ? PlatformOs::Kind::windows : PlatformOs::Kind::linux_);
        WindowTitleBar card({}, true, false, true);
        ASSERT_NE(card.windowButtons(), nullptr);
        // A row without this button answers null rather than a disabled button, so callers have to
        // check before they use it.
        EXPECT_EQ(card.windowButtons()->maximizeButton(), nullptr);
        EXPECT_NE(card.windowButtons()->minimizeButton(), nullptr);
        EXPECT_NE(card.windowButtons()->closeButton(), nullptr);
    }
}

// Three presses walk through the cycle: from the visible writing route to the card, from the
// visible card to hidden, and from hidden back to the card.
TEST_F(DesktopAppTest, TheHotKeyTogglesTheQuickCaptureWindow)
{
    startApp(signedInProfile());
    ASSERT_EQ(router().currentPath(), RoutePaths::writing);
    ASSERT_TRUE(windowManager->isVisible());
    // Our icon in the tray, as a close to the tray leaves it: it brings a hidden window back.
    tray->setIcon(QStringLiteral("assets/imgs/try_icon.png"));
    // Sends the combination through the fake hot key, as the system would. The first press is
    // asserted to be taken, since the later steps mean nothing for a combination that nobody
    // registered.
    const auto press = [this] { return hotKey->press(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier); };

    // Writing route visible: switches to the card.
    ASSERT_TRUE(press());
    EXPECT_EQ(router().currentPath(), RoutePaths::cardFloat);
    EXPECT_TRUE(windowManager->isVisible());

    // Card visible: hides.
    windowManager->calls.clear();
    press();
    EXPECT_FALSE(windowManager->isVisible());
    // The list was emptied before the press, so this also shows that the window is hidden without
    // being minimised or moved first.
    EXPECT_EQ(windowManager->calls, QStringList{QStringLiteral("hide")});

    // Hidden: opens the card route, shown and focused, in that order.
    windowManager->calls.clear();
    press();
    EXPECT_EQ(router().currentPath(), RoutePaths::cardFloat);
    EXPECT_TRUE(windowManager->isVisible());
    EXPECT_TRUE(windowManager->isFocused());
    // Compares the last two calls and leaves room for others before them: of five calls, mid(3)
    // gives the fourth and the fifth. Focus has to follow show, as a hidden window cannot take it.
    EXPECT_EQ(windowManager->calls.mid(windowManager->calls.size() - 2),
              (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
}

// Without our icon in a tray the hot key does not hide the window away (nothing would be
// left to click): it minimises it, and the next press brings the card back. A tray host
// alone holds no icon of ours until a close to the tray makes one.
TEST_F(DesktopAppTest, TheHotKeyMinimisesTheCardWindowWhenNoTrayIconShows)
{
    startApp(signedInProfile());
    const auto press = [this] { return hotKey->press(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier); };
    ASSERT_TRUE(press());
    ASSERT_EQ(router().currentPath(), RoutePaths::cardFloat);
    // The precondition of both rounds: the icon is what decides between hiding and minimising,
    // whether or not there is a tray host.
    ASSERT_FALSE(tray->isIconShown());
    for (const bool trayHost : {false, true}) {
        SCOPED_TRACE(trayHost ? "a tray host without our icon" : "no tray host");
        tray->available = trayHost;
        windowManager->calls.clear();
        press();
        EXPECT_EQ(windowManager->calls, QStringList{QStringLiteral("minimize")});
        // A minimised window still counts as visible, so visibility alone cannot tell the
        // application that the next press should bring the card back.
        EXPECT_TRUE(windowManager->isVisible());
        EXPECT_TRUE(windowManager->isMinimized());

        windowManager->calls.clear();
        // Brings the card back and with it the state the next round starts from.
        press();
        EXPECT_EQ(router().currentPath(), RoutePaths::cardFloat);
        EXPECT_FALSE(windowManager->isMinimized());
        EXPECT_FALSE(windowManager->calls.contains(QStringLiteral("hide")));
        EXPECT_EQ(windowManager->calls.mid(windowManager->calls.size() - 2),
                  (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
    }
}

// A paused application is silent; a window that only lost the focus keeps playing.
TEST_F(DesktopAppTest, PausingTheApplicationStopsTheWhiteNoise)
{
    startApp(signedInProfile());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Set before the path of the noise is asked for, which lies under this folder. An empty file
    // is enough for the status to become playing.
    Global::dataPath = data.path();
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("/white_noises")));
    QFile rain(AudioCubit::whiteNoisePath(QStringLiteral("rain")));
    ASSERT_TRUE(rain.open(QIODevice::WriteOnly));
    rain.close();
    AudioCubit &audio = injector.get<AudioCubit>();
    audio.playWhiteNoise();
    ASSERT_EQ(audio.state().status, AudioStatus::playing);
    // The signals are emitted by hand, as a test cannot have the system suspend it. Losing the
    // focus gives Inactive, which must not stop the sound.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(audio.state().status, AudioStatus::playing);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_EQ(audio.state().status, AudioStatus::stopped);
    // Started again so that Hidden is tested on a playing sound; otherwise the stop left by
    // Suspended would satisfy the check.
    audio.playWhiteNoise();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(audio.state().status, AudioStatus::stopped);
}

TEST_F(DesktopAppTest, RootListeners)
{
    startApp(signedInProfile());
    OverlayHost &host = *app->overlayHost();
    ErrorBloc &errors = injector.get<ErrorBloc>();
    // Waits until the holder has handled the report, so two reports in a row keep their order.
    const auto report = [&errors](ErrorType type) {
        awaitTask(errors.addAndWait(HttpErrored{makeFailure(Failure{.type = type})}));
    };

    // A network then a common failure: two toasts, in that order.
    report(ErrorType::network);
    report(ErrorType::common);
    auto *first = qobject_cast<StyledToast *>(host.currentToast());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->message(), VeluLocalizations().deviceOffline());
    EXPECT_EQ(first->type(), ToastType::info);
    // One toast shows at a time: the offline one is current and the common failure waits behind
    // it, which makes one in the queue.
    EXPECT_EQ(host.queuedToastCount(), 1);

    // Connectivity back runs the automatic login; it fails, so the user is signed out.
    autoLogin->setDefault(DataResponse<bool>::fail());
    // The answer above has to be set first, because this change starts the login. That failure
    // carries no HTTP error, so it counts as a refusal and ends the session; an unanswered request
    // would keep it.
    connectivity->setConnected(true);
    processEvents();
    EXPECT_EQ(autoLogin->calls.size(), 1);
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unauthenticated);
    EXPECT_EQ(router().currentPath(), RoutePaths::login);
}

// A sign-out whose request the service does not answer still signs out here and says
// so itself: the HTTP layer's report of that request shows no generic toast, while
// the same report outside a sign-out does.
TEST_F(DesktopAppTest, ASignOutTheServiceDoesNotAnswerShowsNoGenericToast)
{
    startApp(signedInProfile());
    OverlayHost &host = *app->overlayHost();
    ErrorBloc &errors = injector.get<ErrorBloc>();
    const auto report = [&errors] {
        const auto error = std::make_exception_ptr(HttpError(QStringLiteral("POST /users/logout failed"), 0));
        errors.add(HttpErrored{makeFailure(Failure{.error = error, .type = ErrorType::common})});
    };
    // Reports from inside the logout request, while the sign-out is still running. That is the
    // time during which the generic toast is held back.
    logout->onCall = [&](const NoParams &) { report(); };
    AuthenticationBloc &auth = injector.get<AuthenticationBloc>();
    awaitTask(auth.logout());
    // Lets the added report be handled before the host is looked at; a toast missing from a queue
    // nobody has emptied would prove nothing.
    processEvents();
    EXPECT_EQ(host.currentToast(), nullptr);
    EXPECT_FALSE(auth.isSigningOut());

    // The same failure, now with no sign-out running, has to show a toast. This ties the silence
    // above to the sign-out and not to the kind of failure.
    report();
    processEvents();
    EXPECT_NE(host.currentToast(), nullptr);
}

TEST_F(DesktopAppTest, AServiceThatDoesNotAnswerKeepsTheSessionAndIsAskedAgainUntilItRefuses)
{
    using namespace std::chrono_literals;
    startApp(signedInProfile());
    router().replace(RoutePaths::writing);
    OverlayHost &host = *app->overlayHost();
    ErrorBloc &errors = injector.get<ErrorBloc>();
    // Makes a failure that carries an HTTP error. With the statuses used here, 0 and 503, it means
    // that the session was not judged, so the author stays signed in.
    const auto unanswered = [](int status) {
        const auto error = std::make_exception_ptr(HttpError(QStringLiteral("POST /users/auto-login failed"), status));
        return makeFailure(Failure{.error = error});
    };
    // Each try reports its failure to the HTTP layer's holder, as the real chain does.
    autoLogin->onCall = [&](const NoParams &) {
        const auto failure = unanswered(503);
        errors.add(HttpErrored{makeFailure(Failure{.error = failure->error, .type = ErrorType::common})});
    };
    // The answers are taken in order, one for each try. The first two carry an HTTP error and keep
    // the session; the third has a message alone and ends it.
    autoLogin->queue(DataResponse<bool>::fail(unanswered(0)));
    autoLogin->queue(DataResponse<bool>::fail(unanswered(503)));
    autoLogin->queue(DataResponse<bool>::fail(makeFailure(Failure{.message = QStringLiteral("session expired")})));

    // Connectivity back: the service is not there. The author stays signed in.
    connectivity->setConnected(true);
    processEvents();
    ASSERT_EQ(autoLogin->calls.size(), 1);
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::authenticated);
    EXPECT_EQ(router().currentPath(), RoutePaths::writing);
    // The session is kept on credit: a further try is already planned, and this stays true until
    // an answer settles the matter.
    EXPECT_TRUE(app->autoLoginRetryPending());
    EXPECT_NE(host.currentToast(), nullptr) << "a failure after connectivity came back is shown as before";

    // Tried again after 5 s, then after 10 s; the tries themselves show nothing.
    delay->advance(4900ms);
    processEvents();
    EXPECT_EQ(autoLogin->calls.size(), 1);
    ASSERT_EQ(host.currentToast(), nullptr) << "the first toast has gone by now";
    // Completes the 5 s. There was one call at 4.9 s and there are two at 5.0 s, so the retry is
    // neither early nor late. Its 503 then leads to the longer wait of 10 s.
    delay->advance(100ms);
    processEvents();
    ASSERT_EQ(autoLogin->calls.size(), 2);
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::authenticated);
    // This try reported its failure to the error holder just as the first one did, yet nothing is
    // shown or queued: retries stay quiet so that a long outage does not bring a toast at each
    // try.
    EXPECT_EQ(host.currentToast(), nullptr);
    EXPECT_EQ(host.queuedToastCount(), 0);
    delay->advance(10s);
    processEvents();
    ASSERT_EQ(autoLogin->calls.size(), 3);

    // An answer that refuses the session signs out.
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unauthenticated);
    EXPECT_EQ(router().currentPath(), RoutePaths::login);
    EXPECT_FALSE(app->autoLoginRetryPending());
    // Ten minutes is far longer than the waits seen so far, so a retry still planned after the
    // refusal would show up as a fourth call.
    delay->advance(10min);
    EXPECT_EQ(autoLogin->calls.size(), 3) << "no session, no more tries";
}

TEST_F(DesktopAppTest, AnAuthFailureClosesTheDialogsAndOpensLoginWithoutAToast)
{
    startApp(signedInProfile());
    OverlayHost &host = *app->overlayHost();
    // Opened first, so that the sign-out has a dialog to close.
    openDialog(QStringLiteral("settings"));
    ASSERT_EQ(host.dialogCount(), 1);

    // The failure goes to the error holder and not to the authentication holder, so the
    // application has to turn it into a sign-out itself. The wait covers the handling of the
    // error; processEvents then lets the sign-out and the change of route follow.
    awaitTask(injector.get<ErrorBloc>().addAndWait(HttpErrored{makeFailure(Failure{.type = ErrorType::auth})}));
    processEvents();

    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unauthenticated);
    EXPECT_EQ(router().currentPath(), RoutePaths::login);
    EXPECT_EQ(app->window()->routeHost()->currentScreen()->objectName(), QStringLiteral("login"));
    EXPECT_EQ(host.dialogCount(), 0);
    // Arriving at the login screen is the message to the user, so no toast repeats it.
    EXPECT_EQ(host.currentToast(), nullptr);
}

// What counts is the page and not the navigation call. Replacing the writing route by itself keeps
// both dialogs, while going on to the card closes both.
TEST_F(DesktopAppTest, APageKeyChangeClosesTheDialogsOfTheOldRoute)
{
    startApp(signedInProfile());
    openDialog(QStringLiteral("a"));
    openDialog(QStringLiteral("b"));
    router().replace(RoutePaths::writing);  // same page
    EXPECT_EQ(app->overlayHost()->dialogCount(), 2);
    router().replace(RoutePaths::cardFloat);
    EXPECT_EQ(app->overlayHost()->dialogCount(), 0);
}

TEST_F(DesktopAppTest, CloseToTrayMakesOneIconAndWithoutATrayHostMinimises)
{
    // The close button follows the profile's desktop setting, so the choice has to be in the
    // profile the application starts with.
    DesktopSetting toTray;
    toTray.defaultCloseBehavior = QStringLiteral("tray");
    startApp(signedInProfile(toTray));
    auto *bar = app->window()->findChild<WindowTitleBar *>();
    ASSERT_NE(bar, nullptr);
    CaptionButtonRow *buttons = bar->windowButtons();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(qobject_cast<MacOSWindowButtons *>(buttons), nullptr);  // the round style off Windows

    QTest::mouseClick(buttons->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(windowManager->isVisible());
    // The first close makes the icon. The count is still 1 after the second close below, so the
    // icon is kept and used again.
    EXPECT_EQ(tray->setIconCalls, 1);
    EXPECT_EQ(tray->iconPath, QStringLiteral("assets/imgs/try_icon.png"));
    // An entry that shows the window, a separator and an entry that exits.
    ASSERT_EQ(tray->items.size(), 3);
    EXPECT_EQ(tray->items[0].key, QStringLiteral("show_window"));
    EXPECT_EQ(tray->items[0].label, VeluLocalizations().showApp());
    EXPECT_TRUE(tray->items[1].separator);
    EXPECT_EQ(tray->items[2].key, QStringLiteral("exit_app"));
    // The entries follow a change of language.
    const QString before = tray->items[0].label;
    // Picks the language that is not shown now, so the label has to change whatever the start
    // language was: "Show App" leads to zh_CN, another text to en_US.
    injector.get<LocaleCubit>().changeLocale(before == QStringLiteral("Show App") ? QStringLiteral("zh_CN")
                                                                              : QStringLiteral("en_US"));
    processEvents();
    processEvents();
    ASSERT_EQ(tray->items.size(), 3);
    EXPECT_NE(tray->items[0].label, before);
    EXPECT_EQ(tray->items[0].label, VeluLocalizations().showApp());

    tray->click(QStringLiteral("show_window"));
    EXPECT_TRUE(windowManager->isVisible());
    EXPECT_TRUE(windowManager->isFocused());
    QTest::mouseClick(buttons->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(windowManager->isVisible());
    EXPECT_EQ(tray->setIconCalls, 1);

    // No tray host: minimised, still reachable.
    tray->leftDown();
    // The click on the icon has to bring the window back, because the next close must start from a
    // visible one.
    ASSERT_TRUE(windowManager->isVisible());
    // From here on there is no tray to come back from, so a hidden window would be out of reach.
    tray->available = false;
    windowManager->calls.clear();
    QTest::mouseClick(buttons->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(windowManager->isVisible());
    EXPECT_EQ(windowManager->calls, QStringList{QStringLiteral("minimize")});
    // None of the closes above may end the program, with or without a tray host.
    EXPECT_TRUE(processExit->codes.isEmpty());
}

// Both ways out, the tray entry and the window's own close, have to hold the exit back until the
// queued save is done, and then leave with 0 exactly once.
TEST_F(DesktopAppTest, ExitAndCloseWaitForTheQueuedProfileSaves)
{
    for (const bool viaTray : {true, false}) {
        SCOPED_TRACE(viaTray ? "exit_app" : "close");
        // A scope for each round, with services and a process exit of its own, so an exit code
        // from the first round cannot satisfy the second.
        ScopedInjector scope;
        registerServices();
        processExit = std::make_shared<FakeProcessExit>();
        // The layers are copied, one member is replaced and the set is installed again. This has
        // to happen before startApp, so that the application finds the new fake.
        PlatformLayers layers = PlatformLayers::get();
        layers.processExit = processExit;
        PlatformLayers::install(layers);
        startApp(signedInProfile());

        // Keeps the save unfinished until releaseAll. Between the two, no exit code may appear.
        saveProfile->hold();
        injector.get<SideMenuCubit>().toggle();  // a change whose save is queued
        if (viaTray) {
            QTest::mouseClick(app->window()->findChild<WindowTitleBar *>()->windowButtons()->closeButton(),
                              Qt::LeftButton);  // "close": ends the program
            // The second request to exit in this round, after the close button. The check for a
            // single 0 below therefore also shows that two requests do not exit twice.
            tray->click(QStringLiteral("exit_app"));
        } else {
            app->window()->close();
        }
        processEvents();
        EXPECT_TRUE(processExit->codes.isEmpty());
        saveProfile->releaseAll();
        processEvents();
        EXPECT_EQ(processExit->codes, QList<int>{0});
        // Ends the application before the scope closes at the end of the round, so it does not
        // outlive its holders.
        app.reset();
    }
}

TEST_F(DesktopAppTest, TheUpdateCheckRunsOnWindowsOnlyAndOnlyForANewerVersion)
{
    // Each row is compared with the installed version 1.2.10, set below. As text, 1.2.9 would sort
    // after it, since 9 follows 1; as numbers, 9 is less than 10, so no dialog opens. 1.3.0 is
    // newer in its second component. A text that is no version, or an empty one, is not an offer.
    const struct {
        const char *name;
        PlatformOs::Kind os;
        const char *latest;
        // The version the user has already turned down; the same one is not offered again. Empty
        // when there is none.
        const char *dismissed;
        const char *locale;
        const char *notes;  // null: no dialog
    } cases[] = {
        {"newer, English", PlatformOs::Kind::windows, "1.3.0", "", "en_US", "fixes"},
        {"newer, Chinese", PlatformOs::Kind::windows, "1.3.0", "", "zh_CN", "修复"},
        {"components compare as numbers", PlatformOs::Kind::windows, "1.2.9", "", "en_US", nullptr},
        {"dismissed", PlatformOs::Kind::windows, "1.3.0", "1.3.0", "en_US", nullptr},
        {"bad version text", PlatformOs::Kind::windows, "1.x", "", "en_US", nullptr},
        {"no version", PlatformOs::Kind::windows, "", "", "en_US", nullptr},
        {"Linux", PlatformOs::Kind::linux_, "1.3.0", "", "en_US", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedInjector scope;
        registerServices();
        useOs(c.os, QStringLiteral("Windows 10 build 19045"));
        Global::appVersion = QStringLiteral("1.2.10");
        Profile profile = signedInProfile();
        profile.locale = QString::fromLatin1(c.locale);
        profile.dimissUpdateVersion = QString::fromLatin1(c.dismissed);
        startHolders(profile);
        connectivity->setConnected(true);
        // The answer carries the notes in both languages, and the profile's locale picks which of
        // them reaches the dialog.
        QVariantMap answer{{"version", QString::fromLatin1(c.latest)},
                           {"updateContentCN", QStringLiteral("修复")},
                           {"updateContentEN", QStringLiteral("fixes")},
                           {"windowsDownloadUrl", QStringLiteral("https://example.com/setup.exe")}};
        checkUpdate->setDefault(DataResponse<DynamicValue>::ok(answer));
        QStringList shown;
        // Replaces the real dialog by a recorder. It still returns a widget, so the overlay host
        // has a dialog to count.
        UiFactories::updateDialog.set([&shown](QString version, QString notes, QString url) -> QWidget * {
            shown << version << notes << url;
            return new QLabel(notes);
        });
        // Not started on purpose: checkUpdate runs alone, so a dialog counted below can only be
        // its own.
        app = std::make_unique<DesktopApp>();
        awaitTask(app->checkUpdate());
        if (c.notes)
            EXPECT_EQ(shown, (QStringList{QString::fromLatin1(c.latest), QString::fromUtf8(c.notes),
                                          QStringLiteral("https://example.com/setup.exe")}));
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(app->overlayHost()->dialogCount(), c.notes ? 1 : 0);
        app.reset();
    }
}

// Counts the language changes a widget hears.
class LanguageChanges : public QObject {
public:
    // Watches this one widget. Events sent to its children or to the window are not counted.
    explicit LanguageChanges(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        // Lets the event go on to the widget, which needs it to renew its own texts.
        return false;
    }
};

// True when at least one UTF-16 unit lies in the CJK Unified Ideographs block, U+4E00 to U+9FFF.
// For "修复" the first unit, U+4FEE, is enough; "Save As" and an empty text give false.
bool hasIdeographs(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Qt's own texts (a text field's standard context menu, the file dialogs) follow the
// chosen language, and switch back with it; the widgets hear one change each time.
// The sign-in screen shows the system's language; signing in keeps it unless the author
// chose one in the settings, whatever the profile's default says.
struct SignInLanguageCase {
    const char *name;
    // What the fake appearance reports as the system's language; the login screen shows it.
    const char *system;
    // The locale held in the profile, both at the start and at the sign-in.
    const char *stored;
    // Whether the preferences carry the mark of a choice made in the settings. Without it the
    // stored locale has no weight.
    bool chosen;
    // Equals stored when chosen is set and system otherwise. For example, a stored en_US on a
    // zh_CN system without the mark gives zh_CN.
    const char *expected;
};

class DesktopAppSignInLanguage : public DesktopAppTest, public ::testing::WithParamInterface<SignInLanguageCase> {};

TEST_P(DesktopAppSignInLanguage, SigningInKeepsTheLanguageShownUnlessTheAuthorChoseOne)
{
    const SignInLanguageCase &c = GetParam();
    // Set before the start, which settles the language of the login screen.
    appearance->locale = QString::fromLatin1(c.system);
    Profile stored;
    stored.locale = QString::fromLatin1(c.stored);
    startApp(stored);
    // The mark is stored after the start and before the sign-in, so the login screen below shows
    // the system's language in the chosen cases too.
    const auto prefs = std::make_shared<FakePreferencesStore>();
    if (c.chosen)
        awaitTask(prefs->setString(QString::fromLatin1(LocaleCubit::chosenKey), QStringLiteral("1")));
    injector.registerSingleton<PreferencesStore>(prefs);
    processEvents();
    ASSERT_EQ(router().currentPath(), RoutePaths::login);
    EXPECT_EQ(Intl::defaultLocale(), QString::fromLatin1(c.system));

    Profile signedIn = signedInProfile();
    signedIn.locale = stored.locale;
    // A profile that has not had its first synchronisation is sent to the firstSync route, which
    // the check below expects instead of the writing route.
    signedIn.hasFirstSynced = false;
    getProfile->setDefault(DataResponse<Profile>::ok(signedIn));
    // The stored profile keeps every save, as the store does.
    saveProfile->onCall = [this](const ProfileParams &params) {
        getProfile->setDefault(DataResponse<Profile>::ok(params.profile));
    };
    // Drops the saves made while starting, so the last call below is one that the sign-in made.
    saveProfile->calls.clear();
    injector.get<AuthenticationBloc>().add(AuthenticationUserChanged{signedIn.user});
    processEvents();
    processEvents();
    EXPECT_EQ(router().currentPath(), RoutePaths::firstSync);
    EXPECT_EQ(injector.get<LocaleCubit>().localeText(), QString::fromLatin1(c.expected));
    EXPECT_EQ(Intl::defaultLocale(), QString::fromLatin1(c.expected));
    ASSERT_FALSE(saveProfile->calls.isEmpty());
    // The language shown must also be the one saved. Otherwise the profile would go on naming a
    // language the author does not see.
    EXPECT_EQ(saveProfile->calls.last().profile.locale, QString::fromLatin1(c.expected));
}

// The name of each case becomes part of the test's name, so GoogleTest needs it to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopAppSignInLanguage,
    ::testing::Values(SignInLanguageCase{"NewProfileEnglishSystem", "en_US", "zh_CN", false, "en_US"},
                      SignInLanguageCase{"NewProfileChineseSystem", "zh_CN", "zh_CN", false, "zh_CN"},
                      SignInLanguageCase{"EnglishFromAnEarlierSignInChineseSystem", "zh_CN", "en_US", false, "zh_CN"},
                      SignInLanguageCase{"ChineseChosenEnglishSystem", "en_US", "zh_CN", true, "zh_CN"},
                      SignInLanguageCase{"EnglishChosenChineseSystem", "zh_CN", "en_US", true, "en_US"}),
    [](const ::testing::TestParamInfo<SignInLanguageCase> &info) { return std::string(info.param.name); });

// The frameless window resizes from its outer 8 px.
TEST_F(DesktopAppTest, TheWindowResizesFromItsOuterEightPixels)
{
    startApp(signedInProfile());
    DesktopWindow *window = app->window();
    window->resize(800, 600);
    const ResizeFrame *frame = window->resizeFrame();
    // On the left, the columns 0 to 7 belong to the edge and 8 is inside. On the right the band
    // starts at 800 - 8 = 792, so 791 is inside; at the bottom it starts at 600 - 8 = 592.
    EXPECT_EQ(frame->edgesAt({7, 300}), Qt::LeftEdge);
    EXPECT_EQ(frame->edgesAt({8, 300}), Qt::Edges());
    EXPECT_EQ(frame->edgesAt({792, 300}), Qt::RightEdge);
    EXPECT_EQ(frame->edgesAt({791, 300}), Qt::Edges());
    EXPECT_EQ(frame->edgesAt({400, 7}), Qt::TopEdge);
    EXPECT_EQ(frame->edgesAt({400, 592}), Qt::BottomEdge);
    // Lies in two bands at once, as 2 is below 8 and 597 is past 592, so the edges combine into a
    // corner.
    EXPECT_EQ(frame->edgesAt({2, 597}), Qt::LeftEdge | Qt::BottomEdge);
}

TEST_F(DesktopAppTest, QtsOwnTextsFollowTheChosenLanguage)
{
    startApp(signedInProfile());
    auto *field = new QLineEdit(app->window());
    LanguageChanges heard(field);
    // Builds the menu anew at each call, so its texts come from the language in force at that
    // moment. Qt puts the shortcut after a tab, which is cut off: "&Undo" followed by a tab and a
    // key becomes "&Undo".
    const auto undoInMenu = [field] {
        std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        return menu->actions().isEmpty() ? QString() : menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0);
    };
    ASSERT_EQ(undoInMenu(), QStringLiteral("&Undo"));

    injector.get<LocaleCubit>().changeLocale(QStringLiteral("zh_CN"));
    processEvents();
    processEvents();
    // Qt's translation is itself the expected text, so it is checked for ideographs first. Without
    // that, a missing translation would give "&Undo" on both sides and pass.
    const QString undo = QCoreApplication::translate("QLineEdit", "&Undo");
    EXPECT_TRUE(hasIdeographs(undo)) << undo.toStdString();
    EXPECT_EQ(undoInMenu(), undo);
    EXPECT_TRUE(hasIdeographs(QCoreApplication::translate("QFileDialog", "Save As")));
    // Qt announces a language change for each translator that is installed or removed, so a switch
    // that swaps several has to reach the widgets as one.
    EXPECT_EQ(heard.count, 1);
    // The file dialog names a folder's type and writes its dates in the language too, and
    // an image filter is named in it.
    QTemporaryDir files;
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("drafts")));
    // Returns the type and the date that the dialog shows for the drafts folder.
    const auto folderRow = [&files](QFileDialog *dialog) {
        dialog->setDirectory(files.path());
        auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex folder = model->index(files.filePath(QStringLiteral("drafts")));
        // QFileSystemModel reads the details of files on a thread of its own, so the type is empty
        // at first. The wait is limited to 5 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->type(folder).isEmpty(); }, 5000));
        // The texts are read through the dialog's proxy model, as its views do. The index belongs
        // to the source model and has to be mapped first; column 2 is the type and column 3 the
        // date of change.
        QAbstractProxyModel *shown = dialog->proxyModel();
        EXPECT_NE(shown, nullptr);
        return std::pair{shown->mapFromSource(folder.siblingAtColumn(2)).data().toString(),
                         shown->mapFromSource(folder.siblingAtColumn(3)).data().toString()};
    };
    {
        // This dialog ends with the block, before the language goes back, so each dialog is made
        // and read under one language.
        std::unique_ptr<QFileDialog> dialog(QtFileDialogs::dialogFor(app->window()));
        const auto [type, date] = folderRow(dialog.get());
        EXPECT_TRUE(hasIdeographs(type)) << type.toStdString();
        const QDateTime modified = QFileInfo(files.filePath(QStringLiteral("drafts"))).lastModified();
        // The expected text is made from the folder's real time of change, so the check does not
        // depend on when the test runs.
        EXPECT_EQ(date, QLocale(QStringLiteral("zh_CN")).toString(modified, QLocale::ShortFormat));
    }
    EXPECT_TRUE(hasIdeographs(QtFileDialogs::nameFilter(VeluLocalizations().image(), {QStringLiteral("png")})));

    injector.get<LocaleCubit>().changeLocale(QStringLiteral("en_US"));
    processEvents();
    processEvents();
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
    EXPECT_EQ(undoInMenu(), QStringLiteral("&Undo"));
    // One for the switch to Chinese and one for the way back.
    EXPECT_EQ(heard.count, 2);
    std::unique_ptr<QFileDialog> dialog(QtFileDialogs::dialogFor(app->window()));
    EXPECT_EQ(folderRow(dialog.get()).first, QStringLiteral("Folder"));
    // The label is followed by the patterns in brackets, with each suffix turned into a pattern:
    // png becomes *.png.
    EXPECT_EQ(QtFileDialogs::nameFilter(VeluLocalizations().image(), {QStringLiteral("png")}),
              QStringLiteral("Picture (*.png)"));
}

} // namespace

// The application keeps every tooltip whole inside its screen's available area (a panel
// or dock may take the screen's edge): a tip moved past the screen's corner comes back.
TEST_F(DesktopAppTest, TooltipsStayWholeInsideTheScreen)
{
    startApp(signedInProfile());
    QWidget *window = app->window();
    QToolTip::showText(window->mapToGlobal(QPoint(20, 20)), QStringLiteral("Toggle Side Menu"), window);
    QWidget *tip = nullptr;
    // Qt gives no access to the widget behind QToolTip, so it is looked for by the name of its
    // class among the top-level windows, until one is visible.
    ASSERT_TRUE(QTest::qWaitFor([&tip] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        return tip != nullptr;
    }));
    const QRect area = tip->screen()->availableGeometry();
    // Puts the tip's top left corner a few pixels from the far corner of the area, so nearly all
    // of it hangs outside. The application has to move it back while the events are processed.
    tip->move(area.right() - 5, area.bottom() - 5);
    processEvents();
    EXPECT_TRUE(area.contains(tip->frameGeometry()))
        << tip->frameGeometry().x() << "," << tip->frameGeometry().y() << " in " << area.width() << "x" << area.height();
    // The tip belongs to the whole application and not to this window, so it is taken down here.
    QToolTip::hideText();
}
