/*
 * Covers resuming a session, logging out and clearing the profile. Logout tells the server first,
 * then saves the profile without user and token, then deletes the cookies; a server error is
 * reported but does not stop the local steps, while a local error ends the run. Clearing the
 * profile makes the same change to the profile and leaves the server alone. The fixture starts
 * each test from kSignedIn, and kSignedOut is the state a local sign-out must leave behind.
 */
#include "core/utils/errors.h"
#include "domain/usecases/auth/auto_login_usecase.h"
#include "domain/usecases/auth/clear_profile_usecase.h"
#include "domain/usecases/auth/logout_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const Profile kSignedIn{.user = User{.id = QStringLiteral("u1"), .username = QStringLiteral("ada")},
                        .accessToken = QStringLiteral("token-1"),
                        .lastLoginName = QStringLiteral("ada"),
                        .locale = QStringLiteral("en_US"),
                        .rememberPassword = true,
                        .lastLogined = DateTime::local(2024, 4, 30, 8, 0),
                        .localPassword = QStringLiteral("secret"),
                        .authenticated = true,
                        .hasFirstSynced = true};

class Session : public PlatformFixture {
public:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        profiles->profile = kSignedIn;
    }

    // These members are public because the tables below hold lambdas that reach them through a
    // Session reference; from a test body, which is a derived class, protected members would not
    // be accessible that way.
    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
};

TEST_F(Session, AutoLoginAnswersTheServersVerdictAndTurnsErrorsIntoAFailure)
{
    AutoLoginUseCase useCase{users};

    users->sessionActive = true;
    const auto resumed = awaitTask(useCase.call({}));
    EXPECT_TRUE(resumed.success);
    EXPECT_EQ(resumed.data, true);

    users->sessionActive = false;
    const auto refused = awaitTask(useCase.call({}));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.data, false);

    // Unlike most repository errors in these tests, this one does not escape: the use case catches
    // it and puts it into the failure.
    users->throwIn(QStringLiteral("autoLogin"), HttpError(QStringLiteral("unreachable"), 502));
    const auto failed = awaitTask(useCase.call({}));
    EXPECT_FALSE(failed.success);
    ASSERT_TRUE(failed.failure);
    // Message and code stay at their defaults, so the cause, including status 502, can be read
    // only from the carried exception.
    EXPECT_EQ(failed.failure->message, QString());
    EXPECT_EQ(failed.failure->errorCode, 0);
    EXPECT_EQ(failed.failure->type, ErrorType::common);
    // The failure holds the error as an exception pointer, and rethrowing it is how its type and
    // status become visible. The last handler turns any other type into a test failure.
    try {
        std::rethrow_exception(failed.failure->error);
    } catch (const HttpError &e) {
        EXPECT_EQ(e.status(), 502);
    } catch (...) {
        ADD_FAILURE() << "the failure does not carry the caught error";
    }
}

// Derived from kSignedIn, so it must stay defined after it in this file. Whatever is not touched
// here, such as lastLoginName, localPassword, locale and hasFirstSynced, is thereby expected to
// survive a logout.
const Profile kSignedOut = kSignedIn.copyWith([](Profile &p) {
    p.user = User();
    p.accessToken.clear();
    p.authenticated = false;
});

TEST_F(Session, LogoutSignsOutEverywhereAndKeepsWhatTheNextSignInNeeds)
{
    LogoutUseCase useCase{profiles, users};
    const auto response = awaitTask(useCase.call({}));

    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, true);
    EXPECT_EQ(response.failure, nullptr);
    EXPECT_FALSE(users->sessionActive);
    EXPECT_FALSE(users->hasCookies);
    EXPECT_EQ(*profiles->profile, kSignedOut);
    // An exact list, so it fixes the order too: the server is told before the cookies are deleted.
    EXPECT_EQ(users->calls, (QStringList{QStringLiteral("logout"), QStringLiteral("clearCookies")}));
}

// The local sign-out never depends on the server: a deleted account answers 401, and
// a sign-out that stopped there would sign the user back in at the next start.
TEST_F(Session, AFailedServerLogoutStillSignsOutLocallyAndSaysSo)
{
    struct Case {
        const char *name;
        std::function<void(Session &)> breakIt;
        int status; // of the error the failure carries; -1: the server's refusal, no error
    };
    const Case cases[] = {
        {"server unreachable",
         [](Session &s) { s.users->throwIn(QStringLiteral("logout"), HttpError(QStringLiteral("offline"))); }, 0},
        {"account deleted (401)",
         [](Session &s) { s.users->throwIn(QStringLiteral("logout"), HttpError(QStringLiteral("gone"), 401)); }, 401},
        {"server refuses", [](Session &s) { s.users->failOn.insert(QStringLiteral("logout")); }, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each case: errors armed for the last one, and the profile and cookies it
        // changed, would otherwise carry over. The use case is built afterwards because it is
        // handed these very objects.
        users = std::make_shared<FakeUserReposity>();
        profiles = std::make_shared<FakeProfileReposity>();
        profiles->profile = kSignedIn;
        c.breakIt(*this);
        LogoutUseCase useCase{profiles, users};

        const auto response = awaitTask(useCase.call({}));

        EXPECT_TRUE(response.success);
        // success and data say different things: success means the local sign-out worked, data
        // whether the server took part. A failure therefore comes with a successful response here.
        EXPECT_EQ(response.data, false); // locally only
        ASSERT_TRUE(response.failure);
        if (c.status >= 0) {
            try {
                std::rethrow_exception(response.failure->error);
            } catch (const HttpError &e) {
                EXPECT_EQ(e.status(), c.status);
            } catch (...) {
                ADD_FAILURE() << "the failure does not carry the server's error";
            }
        }
        EXPECT_EQ(*profiles->profile, kSignedOut);
        EXPECT_FALSE(users->hasCookies);
    }
}

TEST_F(Session, ALocalLogoutStepThatFailsStopsThereAndAnswersSuccessFalse)
{
    struct Case {
        const char *name;
        std::function<void(Session &)> breakIt;
        bool profileSignedOut;
    };
    // The rows follow the local steps in order: read the profile, save it, delete the cookies. An
    // error in the first two leaves the stored profile signed in; in the third the signed-out
    // profile is already saved. Thrown and answered cookie errors must end alike.
    const Case cases[] = {
        {"profile unreadable",
         [](Session &s) { s.profiles->throwIn(QStringLiteral("getProfile"), StoreError(QStringLiteral("locked"))); },
         false},
        {"profile not writable",
         [](Session &s) { s.profiles->throwIn(QStringLiteral("saveProfile"), StoreError(QStringLiteral("full"))); },
         false},
        {"cookies not deletable (thrown)",
         [](Session &s) { s.users->throwIn(QStringLiteral("clearCookies"), StoreError(QStringLiteral("keychain"))); },
         true},
        {"cookies not deletable (answered)", [](Session &s) { s.users->failOn.insert(QStringLiteral("clearCookies")); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        users = std::make_shared<FakeUserReposity>();
        profiles = std::make_shared<FakeProfileReposity>();
        profiles->profile = kSignedIn;
        c.breakIt(*this);
        LogoutUseCase useCase{profiles, users};

        const auto response = awaitTask(useCase.call({}));

        EXPECT_FALSE(response.success);
        EXPECT_TRUE(response.failure);
        EXPECT_EQ(profiles->profile->accessToken.isEmpty(), c.profileSignedOut);
        EXPECT_EQ(profiles->profile->authenticated, !c.profileSignedOut);
        // The cookies are still there in every row, for two reasons: in the first two the step is
        // not reached, in the last two it is the step that fails.
        EXPECT_TRUE(users->hasCookies);
    }
}

TEST_F(Session, ClearingTheProfileSignsOutLocallyOnly)
{
    ClearProfileUseCase useCase{profiles};
    EXPECT_TRUE(awaitTask(useCase.call({})).success);
    EXPECT_EQ(profiles->profile->user, User());
    EXPECT_EQ(profiles->profile->accessToken, QString());
    EXPECT_FALSE(profiles->profile->authenticated);
    // Password and last login name stay, as they do after a logout.
    EXPECT_EQ(profiles->profile->localPassword, QStringLiteral("secret"));
    EXPECT_EQ(profiles->profile->lastLoginName, QStringLiteral("ada"));

    // An unreadable profile is left alone.
    profiles->profile = kSignedIn;
    // The first call saved a profile, so the list is emptied before checking that the second one
    // saves nothing, although it answers success.
    profiles->saved.clear();
    profiles->failOn.insert(QStringLiteral("getProfile"));
    EXPECT_TRUE(awaitTask(useCase.call({})).success);
    EXPECT_TRUE(profiles->saved.isEmpty());
}

} // namespace
