/*
 * Exercises signing in against fake user and profile repositories. A successful login takes the
 * server's user, creates a local copy if there is none, asks for the user's desktop settings and
 * then saves the profile, which keeps its unrelated fields. The fixture seeds one account and a
 * signed-out profile before each test, and signIn() runs the use case. Afterwards the tests read
 * the fakes, which the use case shares, to see what was stored and how far a failed login got.
 */
#include "core/utils/errors.h"
#include "domain/usecases/auth/login_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const User kServerUser{.id = QStringLiteral("u1"), .username = QStringLiteral("ada"),
                       .email = QStringLiteral("ada@example.org"), .token = QStringLiteral("token-1")};

class Login : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        users->accounts = {{kServerUser, QStringLiteral("secret")}};
        // A profile from an earlier session, signed out.
        profiles->profile = Profile{.lastLoginName = QStringLiteral("someone"), .locale = QStringLiteral("en_US"),
                                    .appTheme = 1, .dimissUpdateVersion = QStringLiteral("1.2.0"),
                                    .desktopSetting = DesktopSetting{.fontSize = QStringLiteral("large")},
                                    .hasIntroduced = true, .showSideMenu = false, .hasFirstSynced = true,
                                    .cardFloatWindowHeight = 400, .cardFloatWindowWidth = 300};
    }
    // Account and default password are padded with blanks on purpose: the repository must receive
    // them as they are, while the profile must end up with "ada" and "secret".
    DataResponse<User> signIn(bool remember, const QString &password = QStringLiteral("  secret "))
    {
        return awaitTask(useCase.call({.account = QStringLiteral(" ada "), .password = password,
                                       .rememberPassword = remember}));
    }

    // The two fakes have to be declared before useCase, whose initialiser reads them.
    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    LoginUseCase useCase{users, profiles};
};

TEST_F(Login, StoresTheSignInAndKeepsTheOtherProfileFields)
{
    users->serverSettings[kServerUser.id] = DesktopSetting{.fontFamily = QStringLiteral("serif"), .theme = 1};
    struct Case {
        bool remember;
        QString storedPassword;
    };
    // The second round starts from the profile the first one left, so its empty localPassword also
    // proves that a password stored earlier is removed when remembering is switched off.
    for (const auto &c : {Case{true, QStringLiteral("secret")}, Case{false, QString()}}) {
        SCOPED_TRACE(c.remember);
        const auto response = signIn(c.remember);

        ASSERT_TRUE(response.success);
        EXPECT_EQ(response.data, kServerUser); // the server's user, token included
        // The account and password go to the repository as typed.
        EXPECT_EQ(users->logins.last(), qMakePair(QStringLiteral(" ada "), QStringLiteral("  secret ")));

        const Profile &p = *profiles->profile;
        EXPECT_EQ(p.accessToken, QStringLiteral("token-1"));
        EXPECT_EQ(p.lastLoginName, QStringLiteral("ada"));
        EXPECT_EQ(p.rememberPassword, c.remember);
        EXPECT_EQ(p.localPassword, c.storedPassword);
        EXPECT_EQ(p.lastLogined, clock->now());
        // Comparing the whole user would fail here: the profile holds the local copy, which has no
        // token, while kServerUser carries "token-1".
        EXPECT_EQ(p.user.id, kServerUser.id);
        // The settings are replaced as a whole: the "large" font size seeded in SetUp must not
        // survive next to the server's "serif".
        EXPECT_EQ(p.desktopSetting, users->serverSettings[kServerUser.id]);
        // Not derived here: GetProfileUseCase decides whether the session counts.
        EXPECT_FALSE(p.authenticated);
        EXPECT_TRUE(p.hasFirstSynced);
        EXPECT_EQ(p.locale, QStringLiteral("en_US"));
        EXPECT_EQ(p.appTheme, 1);
        EXPECT_EQ(p.dimissUpdateVersion, QStringLiteral("1.2.0"));
        EXPECT_TRUE(p.hasIntroduced);
        EXPECT_FALSE(p.showSideMenu);
        EXPECT_EQ(p.cardFloatWindowHeight, 400);
        EXPECT_EQ(p.cardFloatWindowWidth, 300);
    }
}

TEST_F(Login, CreatesTheLocalUserOnceAndPutsTheStoredCopyIntoTheProfile)
{
    signIn(false);
    ASSERT_EQ(users->localUsers.size(), 1);
    EXPECT_EQ(users->localUsers.first().token, QString());
    EXPECT_EQ(profiles->profile->user, users->localUsers.first());

    signIn(false);
    // The second sign-in finds the user stored by the first, so create is not called again.
    EXPECT_EQ(users->callCount(QStringLiteral("create")), 1);
    EXPECT_EQ(users->localUsers.size(), 1);
}

TEST_F(Login, SettingsTheServerDoesNotHaveLeaveTheProfileWithout)
{
    // No server settings are scripted for u1, so the "large" font size seeded in SetUp has to
    // disappear as well.
    signIn(false);
    EXPECT_FALSE(profiles->profile->desktopSetting.has_value());
}

TEST_F(Login, AnUnreadableProfileStartsFromTheDefaultOne)
{
    profiles->failOn.insert(QStringLiteral("getProfile"));
    signIn(true);
    const Profile &p = *profiles->profile;
    // The seeded profile says "en_US", hides the side menu and counts as first-synced, so these
    // three values can come only from a default profile.
    EXPECT_EQ(p.locale, QStringLiteral("zh_CN"));
    EXPECT_TRUE(p.showSideMenu);
    EXPECT_FALSE(p.hasFirstSynced);
    EXPECT_EQ(p.accessToken, QStringLiteral("token-1"));
}

TEST_F(Login, ARefusedLoginIsAnsweredAsItCameAndChangesNothing)
{
    const Profile before = *profiles->profile;
    const auto response = signIn(true, QStringLiteral("wrong"));
    EXPECT_FALSE(response.success);
    ASSERT_TRUE(response.failure);
    EXPECT_EQ(response.failure->errorCode, 10001);
    EXPECT_EQ(response.failure->type, ErrorType::common);
    EXPECT_TRUE(profiles->saved.isEmpty());
    EXPECT_EQ(*profiles->profile, before);
    EXPECT_TRUE(users->localUsers.isEmpty());
}

TEST_F(Login, ErrorsOnTheWayReachTheCaller)
{
    struct Case {
        const char *op;
        bool localUserCreated;
    };
    // The table follows the order of the steps. An error in "login" or "get" comes before the
    // local user is created, one in "getDesktopSetting" after it, and all three come before the
    // profile is saved.
    for (const auto &c : {Case{"login", false}, Case{"get", false}, Case{"getDesktopSetting", true}}) {
        SCOPED_TRACE(c.op);
        users->localUsers.clear();
        // Without this an earlier entry would stay armed: "login" would go on throwing and the
        // later cases would not reach the step they name.
        users->throwOn.clear();
        users->throwIn(QString::fromLatin1(c.op), HttpError(QStringLiteral("offline")));

        EXPECT_THROW(signIn(true), HttpError);
        EXPECT_EQ(users->localUsers.size(), c.localUserCreated ? 1 : 0);
        EXPECT_TRUE(profiles->saved.isEmpty());
    }
}

} // namespace
