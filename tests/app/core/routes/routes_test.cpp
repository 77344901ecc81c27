/*
 * These tests follow a requested route to what the user sees: guards redirect or refuse it, the
 * router holds the resulting path and reports it to a listener, the host shows the matching
 * screen, and the navigation cubit turns a location into window calls. Window calls are recorded
 * as text, so the geometry tests compare both their values and their order. The guard tests start
 * the holders before building a router, because the first build already goes through the guards.
 */
#include "app/app/route_guards.h"
#include "app/app/shell_fixture.h"
#include "app/core/global/global.h"
#include "app/core/routes/navigation_cubit.h"
#include "app/core/routes/route_host.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/l10n/velu_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QScopedValueRollback>

namespace {

class RoutesTest : public ShellFixture {
protected:
    // Locations in the order the router reported them. A missing location is stored as an empty
    // string, so it still counts as an entry.
    QStringList reported;
    // The returned listener captures this fixture, so a router that holds it must not outlive the
    // test.
    RouterDelegates::RouteListener recordRoutes()
    {
        return [this](const std::optional<QString> &location) { reported.append(location.value_or(QString())); };
    }
};

TEST_F(RoutesTest, SignedOutEveryGuardedRouteEndsOnLoginSignedInItOpens)
{
    // One row per target, with the path it ends on in each state. A signed-in user may stay on
    // /login, and an unknown path such as /nowhere goes to /writing when signed in and to /login
    // otherwise.
    const struct {
        const char *target;
        const char *signedOut;
        const char *signedIn;
    } cases[] = {
        {"/writing", "/login", "/writing"},
        {"/first-sync", "/login", "/first-sync"},
        {"/slip-box/card-float", "/login", "/slip-box/card-float"},
        {"/login", "/login", "/login"},
        {"/nowhere", "/login", "/writing"},
    };
    for (const bool signedIn : {false, true}) {
        // Services and holders are registered anew inside each pass's own scope, so the signed-in
        // pass does not run on the signed-out pass's authentication bloc.
        ScopedInjector scope;
        registerServices();
        startHolders(signedIn ? signedInProfile() : Profile());
        // Stops here if the profile did not give the intended state, since every row below would
        // then be checked against the wrong column.
        ASSERT_EQ(injector.get<AuthenticationBloc>().isAuthenticated(), signedIn);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.target) + (signedIn ? " signed in" : " signed out"));
            // As the first route (the first build is guarded too) and as a later navigation.
            RouterDelegates first(QString::fromLatin1(c.target), recordRoutes(), applicationRouteGuards());
            first.build();
            const QString expected = QString::fromLatin1(signedIn ? c.signedIn : c.signedOut);
            EXPECT_EQ(first.currentPath(), expected);
            // Starts on /login because that path opens in both states, which leaves the replace
            // below as the only step that can move the router.
            RouterDelegates later(QStringLiteral("/login"), recordRoutes(), applicationRouteGuards());
            later.build();
            later.replace(QString::fromLatin1(c.target));
            EXPECT_EQ(later.currentPath(), expected);
        }
    }
}

TEST_F(RoutesTest, TheFirstFrameOfASignedOutWritingStartIsTheLoginScreen)
{
    startHolders(Profile());
    RouterDelegates router(QStringLiteral("/writing"), recordRoutes(), applicationRouteGuards());
    RouteHost host(&router);
    // The host is attached before the build and shows nothing until then, so no unguarded screen
    // can come first.
    EXPECT_EQ(host.currentScreen(), nullptr);
    router.build();
    ASSERT_NE(host.currentScreen(), nullptr);
    EXPECT_EQ(host.currentScreen()->objectName(), QStringLiteral("login"));
    // One report only, and it is the redirected path: the requested /writing never reaches the
    // listener.
    EXPECT_EQ(reported, QStringList{QStringLiteral("/login")});

    // The same path keeps its screen.
    QPointer<QWidget> login = host.currentScreen();
    router.replace(QStringLiteral("/login"));
    // A QPointer turns null when its widget is destroyed, so a rebuilt screen fails here even if
    // it landed at the old address.
    EXPECT_EQ(host.currentScreen(), login.data());
}

// The window's first screen comes with its first frame: a fade from nothing would hold
// that frame back and draw the screen through a picture. Screens shown later fade in.
TEST_F(RoutesTest, TheFirstScreenComesWithTheWindowAndLaterOnesFadeIn)
{
    // The scale is shared by the whole process. The rollback puts the old value back even when an
    // ASSERT leaves the test early.
    const QScopedValueRollback motion(Motion::scale, 1.0);
    startHolders(signedInProfile());
    RouterDelegates router(QStringLiteral("/login"), recordRoutes(), applicationRouteGuards());
    RouteHost host(&router);
    router.build();
    ASSERT_NE(host.currentScreen(), nullptr);
    EXPECT_EQ(host.currentScreen()->graphicsEffect(), nullptr);

    host.setVisible(true);
    router.replace(QStringLiteral("/first-sync"));
    ASSERT_EQ(router.currentPath(), QStringLiteral("/first-sync"));
    // Read straight after the replace, before the event loop runs again, so the effect of the fade
    // is still on the screen.
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect *>(host.currentScreen()->graphicsEffect()), nullptr);
}

TEST_F(RoutesTest, ARunningMarathonRefusesEveryNavigationWithAToastAndNoWindowCall)
{
    startHolders(signedInProfile());
    overlayHost();
    // The application's own listener is used here instead of the recording one, so that a
    // navigation that got through could show itself as window calls.
    RouterDelegates router(QStringLiteral("/writing"), &Bootstrap::routeListener, applicationRouteGuards());
    router.build();
    ASSERT_EQ(router.currentPath(), QStringLiteral("/writing"));
    // Drops whatever calls the start and the first build made, so that the list holds only what
    // the refused navigations cause.
    windowManager->calls.clear();
    // Set only after the router has reached /writing, because from here on the guard refuses to
    // move.
    UiFactories::writingMarathonInProgress.set([] { return true; });

    // The last target is the route already open; it is refused with a toast like the other two.
    for (const QString &target : {QStringLiteral("/login"), QStringLiteral("/slip-box/card-float"),
                                  QStringLiteral("/writing")}) {
        SCOPED_TRACE(target.toStdString());
        router.replace(target);
        EXPECT_EQ(router.currentPath(), QStringLiteral("/writing"));
    }
    EXPECT_TRUE(windowManager->calls.isEmpty()) << windowManager->calls.join(QLatin1Char(' ')).toStdString();
    auto *toast = qobject_cast<StyledToast *>(overlayHost().currentToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->type(), ToastType::fail);
    EXPECT_EQ(toast->message(), VeluLocalizations().marathonInProgress());
    // Three refusals give three toasts: one on show and two waiting behind it.
    EXPECT_EQ(overlayHost().queuedToastCount(), 2);
}

// Opacity is given in whole percent: 87 here is expected as setOpacity(0.87). Fields not named
// keep their defaults.
DesktopSetting routeSettingWith(bool opacityOn, int opacity, bool onTop)
{
    DesktopSetting s;
    s.enableWindowOpacity = opacityOn;
    s.windowOpacity = opacity;
    s.enableAlwaysOnTop = onTop;
    return s;
}

TEST_F(RoutesTest, EachRouteAppliesItsGeometryInCallOrder)
{
    // Only the writing and card routes take the stored opacity; login and first sync expect 1
    // whatever it says. Without desktop settings the window is opaque and on top. In the last row
    // a width of 0 discards the whole stored size, so 0x500 gives 360x360 and not 360x500, and an
    // x of -1 centres the window although y is 200.
    const struct {
        const char *name;
        QString route;
        std::optional<DesktopSetting> setting;
        // Empty braces make Qt's invalid size, -1 by -1, for rows whose route does not use it.
        QSizeF cardSize;
        QPointF cardPosition;
        QStringList calls;
    } cases[] = {
        {"writing, opacity 87", RoutePaths::writing, routeSettingWith(true, 87, true), {}, {-1, -1},
         {"setResizable(1)", "setOpacity(0.87)", "setAlwaysOnTop(1)", "setMinimumSize(720x480)", "setSize(1042x640)",
          "center"}},
        {"writing, no desktop settings", RoutePaths::writing, std::nullopt, {}, {-1, -1},
         {"setResizable(1)", "setOpacity(1)", "setAlwaysOnTop(1)", "setMinimumSize(720x480)", "setSize(1042x640)",
          "center"}},
        {"login ignores the opacity", RoutePaths::login, routeSettingWith(true, 87, false), {}, {-1, -1},
         {"setResizable(1)", "setOpacity(1)", "setAlwaysOnTop(0)", "setMinimumSize(360x360)", "setSize(400x520)",
          "center"}},
        {"first sync", RoutePaths::firstSync, routeSettingWith(true, 50, true), {}, {-1, -1},
         {"setResizable(1)", "setOpacity(1)", "setAlwaysOnTop(1)", "setMinimumSize(360x360)", "setSize(400x520)",
          "center"}},
        {"card, stored size, placed", RoutePaths::cardFloat, routeSettingWith(true, 87, true), {420, 300}, {40, 200},
         {"setResizable(1)", "setOpacity(0.87)", "setAlwaysOnTop(1)", "setMinimumSize(360x360)", "setSize(420x300)",
          "setPosition(40,200)"}},
        {"card, width 0 falls back, x -1 centres", RoutePaths::cardFloat, routeSettingWith(false, 87, true), {0, 500},
         {-1, 200},
         {"setResizable(1)", "setOpacity(1)", "setAlwaysOnTop(1)", "setMinimumSize(360x360)", "setSize(360x360)",
          "center"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Profile profile = signedInProfile(c.setting);
        profile.cardFloatWindowWidth = c.cardSize.width();
        profile.cardFloatWindowHeight = c.cardSize.height();
        // The cubit gets the settings through this use case, so the answer has to be in place
        // before the navigation.
        getProfile->setDefault(DataResponse<Profile>::ok(profile));
        Global::cardFloatWindowPosition = c.cardPosition;
        // Each row starts on login, so the login row navigates to the location it already has and
        // still expects the full list of calls.
        NavigationCubit navigation(RoutePaths::login, getProfile);
        windowManager->calls.clear();

        navigation.changeNavigation(c.route);

        EXPECT_EQ(navigation.state().location, c.route);
        EXPECT_EQ(windowManager->calls, c.calls);
    }
}

TEST_F(RoutesTest, OfTwoQuickNavigationsOnlyTheLatestSizesTheWindow)
{
    getProfile->setDefault(DataResponse<Profile>::ok(signedInProfile(routeSettingWith(true, 87, true))));
    NavigationCubit navigation(RoutePaths::login, getProfile);
    // Keeps both profile reads unanswered, so the second navigation begins while the first is
    // still waiting for its settings.
    getProfile->hold();
    navigation.changeNavigation(RoutePaths::writing);
    navigation.changeNavigation(RoutePaths::login);
    ASSERT_EQ(getProfile->heldCount(), 2);
    // Both answers now arrive, but the first belongs to a location that has been left. Its 0.87
    // opacity and 1042x640 size must not appear in the calls below.
    getProfile->releaseAll();

    EXPECT_EQ(navigation.state().location, RoutePaths::login);
    EXPECT_EQ(windowManager->calls,
              (QStringList{"setResizable(1)", "setOpacity(1)", "setAlwaysOnTop(1)", "setMinimumSize(360x360)",
                           "setSize(400x520)", "center"}));

    windowManager->calls.clear();
    // An empty route is ignored: the location stays and the window is not touched.
    navigation.changeNavigation(QString());
    EXPECT_EQ(navigation.state().location, RoutePaths::login);
    EXPECT_TRUE(windowManager->calls.isEmpty());
}

} // namespace
