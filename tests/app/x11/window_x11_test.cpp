// The window's system parts on a real X server: the Ctrl+Alt+X key grab (also with
// NumLock and CapsLock on, and when another program holds the combination), the tray
// with and without a tray host, and pictures of every route in both looks and both
// languages, written to <build>/screenshots/.
#include "app/x11/screenshot_fixture.h"
#include "x11_input.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/app/shell_fixture.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "app/core/global/global.h"
#include "app/core/localization/locale_cubit.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/system_hot_key.h"
#include "app/core/platform/tray_service.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/theme/theme_cubit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Drives the parts that need a real X server: a global key grab pressed through xdotool, a tray
// icon with and without a tray host, and the whole application walked through its routes. The key
// tests share a fixture that creates the hot key object and gives its grabs back; the tray test
// starts and stops its own host program. The route test boots the application with in-memory
// stores, then saves a picture of each route and checks the window's size. Tests skip on another
// platform, while a tray host that cannot start is a failure where CI is set.
bool inCi()
{
    return !qEnvironmentVariableIsEmpty("CI");
}


// Gives each test its own hot key object. Grabs belong to the whole X server, so one left behind
// would be in the way of the next test.
class X11HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, but TearDown() still runs. That is
        // why TearDown() checks the pointer, which is then still null.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform";
        hotKey = X11SystemHotKey::create();
        ASSERT_NE(hotKey, nullptr);
    }
    void TearDown() override
    {
        if (hotKey)
            hotKey->unregisterAll();
    }
    std::shared_ptr<X11SystemHotKey> hotKey;
};

TEST_F(X11HotKeyTest, CtrlAltXReachesTheGrabAlsoWithNumLockAndCapsLock)
{
    int presses = 0;
    // The callback counts into a local of this test, so presses is checked only while events are
    // being processed by waitFor() or qWait().
    ASSERT_TRUE(hotKey->registerHotKey(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("card"),
                                       [&presses] { ++presses; }));
    const QStringList press{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+x")};

    ASSERT_TRUE(xdotool(press));
    // xdotool is a separate program, so the press arrives as an X event some time after it has
    // finished.
    EXPECT_TRUE(waitFor([&] { return presses == 1; })) << presses;

    // Lock keys count as modifiers on X: each one on, then both.
    for (const QStringList &locks : {QStringList{QStringLiteral("Num_Lock")}, QStringList{QStringLiteral("Caps_Lock")},
                                     QStringList{QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}}) {
        // Names the round in a failure message, for example Num_Lock+Caps_Lock for the last one.
        SCOPED_TRACE(locks.join(QLatin1Char('+')).toStdString());
        // Counting from the present value makes each round expect exactly one more press, whatever
        // the rounds before it added.
        const int before = presses;
        // One stroke switches a lock on, and it stays on while the combination is pressed.
        for (const QString &lock : locks)
            ASSERT_TRUE(xdotool({QStringLiteral("key"), lock}));
        ASSERT_TRUE(xdotool(press));
        EXPECT_TRUE(waitFor([&] { return presses == before + 1; })) << presses;
        // A second stroke switches the same locks off again, so that the next round starts with
        // none of them on.
        for (const QString &lock : locks)
            ASSERT_TRUE(xdotool({QStringLiteral("key"), lock}));
    }

    // Ctrl+X alone is not the hot key.
    const int before = presses;
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+x")}));
    // Nothing is expected to happen, so there is no condition to wait for; a fixed pause gives a
    // wrong press the time to show up.
    QTest::qWait(200);
    EXPECT_EQ(presses, before);

    // Released: the key is free for others again.
    hotKey->unregisterHotKey(QStringLiteral("card"));
    ASSERT_TRUE(xdotool(press));
    QTest::qWait(200);
    EXPECT_EQ(presses, before);
}

TEST_F(X11HotKeyTest, ACombinationAnotherProgramHoldsIsRefused)
{
    // Another client grabs Ctrl+Alt+X first.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so the error state is asked for and not
    // a null pointer.
    ASSERT_FALSE(xcb_connection_has_error(other));
    // Grabs collide only on the same window, so this client takes its grab on the root window.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    // Returns an allocated list of the key codes that produce the symbol; the first is used, and
    // the caller frees the list.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'x');
    ASSERT_NE(codes, nullptr);
    // The checked form waits for the server's answer, so the grab is certainly in place before the
    // hot key object tries. A null error means that it worked.
    xcb_generic_error_t *error = xcb_request_check(
        other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, codes[0],
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    std::free(codes);
    xcb_key_symbols_free(symbols);

    // The server refuses a second client the same key and modifiers on the same window, and
    // registerHotKey() has to report that as false.
    EXPECT_FALSE(hotKey->registerHotKey(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("card"), [] {}));
    xcb_disconnect(other);
    // Once the other program is gone the grab succeeds (the server lets its grab go
    // when it has seen the connection close, which may take a moment).
    QTRY_VERIFY_WITH_TIMEOUT(
        hotKey->registerHotKey(Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("card"), [] {}), 3000);
}

TEST(X11TrayTest, OneIconWithItsMenuOnlyWithATrayHost)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform";
    QtTrayService tray;
    // Asked before the host starts; the same object is asked again later, so it has to notice a
    // host that appears during its life.
    EXPECT_FALSE(tray.isAvailable());  // bare Xvfb has no tray host

    QProcess host;
    host.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                          QStringLiteral("--width"), QStringLiteral("200")});
    if (!host.waitForStarted(3000)) {
        if (inCi())
            FAIL() << "trayer could not start (scripts/install-deps installs it)";
        GTEST_SKIP() << "no trayer here";
    }
    // A started process has not yet announced itself as the tray, so availability is polled for up
    // to five seconds.
    const bool available = waitFor([&tray] { return tray.isAvailable(); }, 5000);
    ASSERT_TRUE(available);

    const QList<TrayMenuItem> menu{TrayMenuItem::item(QStringLiteral("show_window"), QStringLiteral("Show App")),
                                   TrayMenuItem::separatorItem(),
                                   TrayMenuItem::item(QStringLiteral("exit_app"), QStringLiteral("Exit App"))};
    tray.setIcon(QStringLiteral("assets/imgs/try_icon.png"));
    tray.setContextMenu(menu);
    // Shown again (the window hidden and restored, then closed to the tray once more).
    tray.setIcon(QStringLiteral("assets/imgs/try_icon.png"));
    tray.setContextMenu(menu);
    QTest::qWait(200);

    EXPECT_TRUE(tray.isIconShown());
    // Setting the icon and menu a second time must reuse the existing icon; a second child here
    // would be a second icon in the tray.
    EXPECT_EQ(tray.findChildren<QSystemTrayIcon *>().size(), 1);
    ASSERT_NE(tray.icon()->contextMenu(), nullptr);
    QStringList keys;
    // Separators have no key, so they are written as a dash, and the order of the whole menu can
    // be compared in one list.
    for (QAction *action : tray.icon()->contextMenu()->actions())
        keys << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("show_window"), QStringLiteral("-"), QStringLiteral("exit_app")}));

    QString clicked;
    QObject::connect(&tray, &TrayService::menuItemClicked, &tray, [&clicked](const QString &key) { clicked = key; });
    // trigger() runs the connected slots before it returns, so the key can be checked on the next
    // line without waiting.
    tray.icon()->contextMenu()->actions().last()->trigger();
    EXPECT_EQ(clicked, QStringLiteral("exit_app"));

    // The host is asked to quit and given three seconds, so that a later test does not find its
    // tray.
    host.terminate();
    host.waitForFinished(3000);
}

// Every route's screen in both looks and both languages: the whole start-up on a fresh
// data folder (the credential store and preferences in memory, no server), the screens
// of the application, the real window manager calls.
class RouteScreenshots : public UiFixture {
protected:
    void TearDown() override
    {
        // The factories are static and were filled by registerScreens(). They are emptied before
        // the base fixture is torn down, so that later tests do not build these screens.
        for (auto *factory : {&UiFactories::loginScreen, &UiFactories::firstSyncScreen, &UiFactories::writingScreen,
                              &UiFactories::cardFloatScreen})
            factory->set({});
        UiFixture::TearDown();
    }
    QTemporaryDir folder;
};

TEST_F(RouteScreenshots, EveryRouteInBothLooksAndLanguages)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform";
    const QString pictures = QStringLiteral(VELUMARK_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(pictures));
    // Takes a copy of the installed layers, swaps only the window manager for the real one and
    // installs the copy, so the fixture's other layers stay in use. This comes before the
    // start-up, which works with what is installed.
    PlatformLayers layers = PlatformLayers::get();
    layers.windowManager = std::make_shared<QtWindowManager>();
    PlatformLayers::install(layers);
    // Offline from the beginning, so the start-up and the sign-in below do not depend on a server.
    connectivity->setConnected(false);
    awaitTask(Bootstrap::init(BootstrapEnvironment{
        .dataPath = folder.path(),
        .credentials = std::make_shared<FakeCredentialStore>(),
        .preferences = std::make_shared<FakePreferencesStore>(),
        .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
        .fileDialogs = std::make_shared<FakeFileDialogs>(),
    }));
    // The screens have to be registered before the application starts and shows its first route.
    registerScreens();
    DesktopApp app;
    awaitTask(app.start());
    RouterDelegates &router = injector.get<RouterDelegates>();
    // The data folder is new and the stores are empty, so nobody is signed in and the start must
    // end on the sign-in screen.
    ASSERT_EQ(router.currentPath(), RoutePaths::login);
    // Saves the current screen under the route's page key, look and locale, then checks it. These
    // checks are EXPECTs, so one bad picture does not keep the others from being made.
    const auto picture = [&](const Route &route, AppThemes look, const char *locale) {
        QTest::qWait(80);
        const QString name = QStringLiteral("%1/route_%2_%3_%4.png")
                                 .arg(pictures, route.pageKey,
                                      look == AppThemes::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                      QString::fromLatin1(locale));
        EXPECT_TRUE(app.window()->grab().toImage().save(name)) << name.toStdString();
        expectPictureLooksRight(app.window(), name);
        // The window took the route's size.
        const QSize expected = route.path == RoutePaths::writing     ? Global::fullWindowSize
                               : route.path == RoutePaths::cardFloat ? RouteWindowSizes::cardFloat
                                                                     : RouteWindowSizes::login;
        EXPECT_EQ(app.window()->size(), expected) << name.toStdString();
    };

    // Two languages, two looks and four routes make sixteen pictures. The new locale is applied
    // and waited for before the first of them.
    for (const char *locale : {"zh_CN", "en_US"}) {
        injector.get<LocaleCubit>().changeLocale(QString::fromLatin1(locale));
        awaitTask(app.applyLocale());
        for (const AppThemes look : {AppThemes::light, AppThemes::dark}) {
            injector.get<ThemeCubit>().changeTheme(look);
            // Signed out: the sign-in screen; then signed in, the others.
            awaitTask(injector.get<AuthenticationBloc>().addAndWait(AuthenticationLogoutRequested{}));
            // From the second look on, the round before has ended signed in on the floating card,
            // so the sign-out just above comes first.
            router.replace(RoutePaths::login);
            picture(RouteTable::routeFor(RoutePaths::login), look, locale);
            User user;
            user.id = QStringLiteral("5f0c1e2d3b4a59687a6b5c4d");
            user.username = QStringLiteral("ada");
            user.email = QStringLiteral("ada@example.com");
            awaitTask(injector.get<AuthenticationBloc>().addAndWait(AuthenticationUserChanged{user}));
            for (const QString &path : {RoutePaths::firstSync, RoutePaths::writing, RoutePaths::cardFloat}) {
                router.replace(path);
                // Stops if the router went elsewhere, since the picture would otherwise show one
                // route under another's name.
                ASSERT_EQ(router.currentPath(), path);
                picture(RouteTable::routeFor(path), look, locale);
            }
        }
    }
}

} // namespace
