/*
 * Starts the program's holders through Bootstrap::startHolders with scripted use cases in place of
 * the real ones, and checks two results: the StartState it returns, and the states of the blocs
 * and cubits it leaves in the injector. A table pairs a stored profile, a connectivity setting and
 * an automatic login answer with the expected start. All of these must be set before startHolders
 * is awaited, since the holders are built from them. Two smaller tests cover the mapping of system
 * locale names and a theme that follows the desktop.
 */
#include "app/app/bootstrap.h"
#include "app/app/start_state.h"
#include "app/core/localization/locale_cubit.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "core/utils/errors.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

namespace {

// Chinese names give zh_CN whatever their region, so zh_TW does too; en_GB and fr_FR both end at
// en_US.
TEST(StartLocaleTest, SystemLocaleNames)
{
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"zh_CN", "zh_CN"}, {"zh_TW", "zh_CN"}, {"zh_HK", "zh_CN"}, {"en_GB", "en_US"},
        {"fr_FR", "en_US"}, {"", "zh_CN"},      {"C", "en_US"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(startLocaleFromSystem(QString::fromLatin1(c.name)).toString(), QString::fromLatin1(c.expected))
            << c.name;
}

// The values differ from those a signed-out start yields (en_GB against en_US, a hidden side menu
// against a shown one), so a start that ignored the profile would fail the comparison.
Profile signedIn(std::optional<DesktopSetting> setting)
{
    Profile p;
    p.user.id = QStringLiteral("u1");
    p.user.username = QStringLiteral("ada");
    p.accessToken = QStringLiteral("token");
    p.locale = QStringLiteral("en_GB");
    p.appTheme = 1;
    p.showSideMenu = false;
    p.hasFirstSynced = true;
    p.authenticated = true;
    p.desktopSetting = std::move(setting);
    return p;
}

// The font and route come back in the start state as fontKey and firstRoute.
DesktopSetting settingWith(const QString &font, const QString &route)
{
    DesktopSetting s;
    s.fontFamily = font;
    s.defaultRoute = route;
    s.theme = 1;
    return s;
}

// How the service answers the automatic login of a signed-in start.
enum class Login { succeeds, refused, unauthorised, noAnswer, serverError };

DataResponse<bool> answerOf(Login login)
{
    // Wraps the HttpError itself in the failure, so its status code can still be read by whoever
    // handles the answer; the refused case carries only a message.
    const auto failing = [](HttpError error) {
        return DataResponse<bool>::fail(makeFailure(Failure{.error = std::make_exception_ptr(std::move(error))}));
    };
    switch (login) {
    case Login::succeeds: return DataResponse<bool>::ok(true);
    case Login::refused: return DataResponse<bool>::fail(makeFailure(Failure{.message = QStringLiteral("expired")}));
    case Login::unauthorised: return failing(HttpError(QStringLiteral("POST /users/auto-login failed"), 401));
    // No status code is passed here, unlike the 401 and 503 cases: no response arrived to take one
    // from.
    case Login::noAnswer: return failing(HttpError(QStringLiteral("POST /users/auto-login failed: connection refused")));
    case Login::serverError: return failing(HttpError(QStringLiteral("POST /users/auto-login failed"), 503));
    }
    // Reached only for a value outside the enumerators; each case above returns.
    return DataResponse<bool>::fail();
}

struct StartCase {
    const char *name;
    Profile profile;
    bool online;
    Login login;
    // The AuthenticationBloc's status after the start, checked apart from the authenticated flag
    // in the expected StartState.
    AuthenticationStatus status;
    StartState expected;
    qsizetype autoLoginCalls;
};

class StartUpTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        injector.registerSingleton<VelumarkTheme>(std::make_shared<DefaultTheme>());
        // A system locale other than the profile's en_GB: the signed-out row gets en_US from
        // fr_FR.
        appearance->locale = QStringLiteral("fr_FR");
    }

    // These three are members so that a test can script their answers beforehand and read their
    // recorded calls afterwards; useCases() hands out the same objects each time.
    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saveProfile =
        std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    std::shared_ptr<ScriptedUseCase<bool>> autoLogin = std::make_shared<ScriptedUseCase<bool>>();

    HolderUseCases useCases()
    {
        return HolderUseCases{
            .getProfile = getProfile,
            .saveProfile = saveProfile,
            .checkImageQuotas = std::make_shared<ScriptedUseCase<ImageQuota, QString>>(),
            .logout = std::make_shared<ScriptedUseCase<bool>>(),
            .login = std::make_shared<ScriptedUseCase<User, LoginParams>>(),
            .autoLogin = autoLogin,
            .deleteAccount = std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>(),
            .uploadImageQiniu = std::make_shared<ScriptedUseCase<QString, UploadParams>>(),
            .ocr = std::make_shared<ScriptedUseCase<QString, OCRParams>>(),
            .checkUpdate = std::make_shared<ScriptedUseCase<DynamicValue>>(),
        };
    }
};

// Fills the fields directly, so the expected locales do not depend on the parsing of locale names.
Locale locale(const char *language, const char *country)
{
    Locale l;
    l.languageCode = QString::fromLatin1(language);
    l.countryCode = QString::fromLatin1(country);
    return l;
}

TEST_F(StartUpTest, StartStateTable)
{
    // The baseline for the signed-in rows: appTheme 1 becomes dark, and the font and route come
    // from the desktop setting. The variants below change only what their case alters.
    const StartState fromProfile{true, locale("en", "GB"), AppThemes::dark, false, QStringLiteral("serif"),
                                 QStringLiteral("/slip-box/card-float")};
    // A rejected login clears only the flag; locale, theme, font and first route still follow the
    // profile.
    StartState failedLogin = fromProfile;
    failedLogin.authenticated = false;
    // Stays authenticated, with a retry due. Both the 503 and the missing answer expect this,
    // while the 401 expects failedLogin.
    StartState unanswered = fromProfile;
    unanswered.retryAutoLogin = true;
    StartState emptyRoute = fromProfile;
    emptyRoute.firstRoute = QStringLiteral("/writing");
    StartState noSettings = fromProfile;
    noSettings.fontKey = QStringLiteral("system");
    noSettings.firstRoute = QStringLiteral("/writing");
    const DesktopSetting setting = settingWith(QStringLiteral("serif"), QStringLiteral("/slip-box/card-float"));

    const StartCase cases[] = {
        {"signed out", Profile(), true, Login::succeeds, AuthenticationStatus::unknown,
         StartState{false, locale("en", "US"), AppThemes::light, true, QStringLiteral("system"), QStringLiteral("/login")},
         0},
        {"signed in, offline", signedIn(setting), false, Login::refused, AuthenticationStatus::authenticated,
         fromProfile, 0},
        {"signed in, online, login succeeds", signedIn(setting), true, Login::succeeds,
         AuthenticationStatus::authenticated, fromProfile, 1},
        {"signed in, online, login refused", signedIn(setting), true, Login::refused, AuthenticationStatus::unknown,
         failedLogin, 1},
        {"signed in, online, session unauthorised", signedIn(setting), true, Login::unauthorised,
         AuthenticationStatus::unknown, failedLogin, 1},
        // A service that does not answer counts as being offline, and is asked again later.
        {"signed in, online, no answer from the service", signedIn(setting), true, Login::noAnswer,
         AuthenticationStatus::authenticated, unanswered, 1},
        {"signed in, online, the service fails", signedIn(setting), true, Login::serverError,
         AuthenticationStatus::authenticated, unanswered, 1},
        {"empty default route", signedIn(settingWith(QStringLiteral("serif"), QString())), false, Login::refused,
         AuthenticationStatus::authenticated, emptyRoute, 0},
        {"no desktop settings", signedIn(std::nullopt), false, Login::refused, AuthenticationStatus::authenticated,
         noSettings, 0},
    };
    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own injector scope, so the lookups below find the holders this row's
        // start built; the theme has to be registered again inside it.
        ScopedInjector scope;
        injector.registerSingleton<VelumarkTheme>(std::make_shared<DefaultTheme>());
        connectivity->setConnected(c.online);
        getProfile->setDefault(DataResponse<Profile>::ok(c.profile));
        // The scripted login is shared by all rows, so its calls are cleared to make the count
        // this row's own.
        autoLogin->calls.clear();
        autoLogin->setDefault(answerOf(c.login));

        const StartState start = awaitTask(Bootstrap::startHolders(useCases()));

        EXPECT_EQ(start, c.expected);
        EXPECT_EQ(autoLogin->calls.size(), c.autoLoginCalls);
        const auto &auth = injector.get<AuthenticationBloc>().state();
        EXPECT_EQ(auth.status, c.status);
        // Without an authenticated status the bloc holds no user id, though the ProfileCubit still
        // keeps the whole profile, as checked below.
        EXPECT_EQ(auth.user.id, c.status == AuthenticationStatus::authenticated ? c.profile.user.id : QString());
        EXPECT_EQ(injector.get<LocaleCubit>().state().locale, c.expected.locale);
        EXPECT_EQ(injector.get<ThemeCubit>().state().theme, c.expected.theme);
        EXPECT_EQ(injector.get<SideMenuCubit>().state().isShow, c.expected.showSideMenu);
        EXPECT_EQ(injector.get<ProfileCubit>().state(), c.profile);
        // Building the holders with the start values is not a change: nothing is saved.
        EXPECT_TRUE(saveProfile->calls.isEmpty());
    }
}

TEST_F(StartUpTest, FollowingTheSystemThemeStartsDarkOnADarkDesktop)
{
    Profile profile = signedIn(std::nullopt);
    // signedIn sets 1, which starts dark by itself; with 0, the dark result has to come from the
    // desktop.
    profile.appTheme = 0;
    profile.isFollowSystemTheme = true;
    appearance->setDarkMode(true);
    // Offline, the automatic login is not asked, so this test needs no scripted answer for it.
    connectivity->setConnected(false);
    getProfile->setDefault(DataResponse<Profile>::ok(profile));
    const StartState start = awaitTask(Bootstrap::startHolders(useCases()));
    EXPECT_EQ(start.theme, AppThemes::dark);
}

} // namespace
