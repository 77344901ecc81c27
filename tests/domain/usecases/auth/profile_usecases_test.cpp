/*
 * Covers reading and saving the profile. Reading derives the sign-in flags from the user id, the
 * token and the sync repository's first-sync marker, aligns the theme with the desktop settings,
 * and writes the result back without waiting for it. Saving stores the profile first and then
 * sends the settings to the server if that was asked for, the machine is online and a user is
 * signed in. Both use cases share one fake profile repository, and the tests steer it and the
 * other fakes through failOn, throwIn and hold.
 */
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "domain/usecases/auth/get_profile_usecase.h"
#include "domain/usecases/auth/save_profile_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "fakes/fake_sync_reposity.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString kProfileUser = QStringLiteral("u1");

class ProfileUseCases : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        // The sink is set through a static function and so outlives a single test. A silent one
        // keeps expected failures out of the output, and TearDown has to hand it back.
        Logger::setSink([](Logger::Level, const QString &) {});
    }
    void TearDown() override
    {
        Logger::setSink({});
        PlatformFixture::TearDown();
    }
    void markFirstSynced(const QString &userId)
    {
        // The marker of a first synchronisation is a finished log of that user with lastPulledAt
        // 0.
        syncLogs->seed(SyncLog{.status = SyncStatus::finished, .user = User{.id = userId}, .lastPulledAt = 0});
    }

    std::shared_ptr<FakeUserReposity> users = std::make_shared<FakeUserReposity>();
    std::shared_ptr<FakeProfileReposity> profiles = std::make_shared<FakeProfileReposity>();
    std::shared_ptr<FakeSyncReposity> syncLogs = std::make_shared<FakeSyncReposity>();
    // Both use cases are built from the fakes above, so they must stay declared after them.
    GetProfileUseCase getProfile{profiles, syncLogs};
    SaveProfileUseCase saveProfile{profiles, users};
};

TEST_F(ProfileUseCases, TheSignInStateIsDerivedOnEveryReadNeverTakenAsStored)
{
    struct Case {
        const char *name;
        QString userId, token, markerOf;
        bool hasFirstSynced, authenticated, asksSync;
    };
    // authenticated needs the user id, the token and that user's own marker together;
    // hasFirstSynced needs only the id and the marker. Without a user id the sync repository is
    // not even asked, which is the one row with asksSync false.
    const Case cases[] = {
        {"signed in and first-synced", kProfileUser, QStringLiteral("t"), kProfileUser, true, true, true},
        {"token and user, no first sync", kProfileUser, QStringLiteral("t"), {}, false, false, true},
        {"first-synced but no token", kProfileUser, {}, kProfileUser, true, false, true},
        {"someone else's first sync", kProfileUser, QStringLiteral("t"), QStringLiteral("u2"), false, false, true},
        {"signed out", {}, QStringLiteral("t"), QString(), false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The marker of an earlier case would otherwise make the next one count as first-synced,
        // and an old call would satisfy wasCalled.
        syncLogs->logs.clear();
        syncLogs->calls.clear();
        if (!c.markerOf.isEmpty())
            markFirstSynced(c.markerOf);
        // Stored flags say the opposite, so a copied value would show.
        profiles->profile = Profile{.user = User{.id = c.userId}, .accessToken = c.token,
                                    .authenticated = !c.authenticated, .hasFirstSynced = !c.hasFirstSynced};

        const auto response = awaitTask(getProfile.call({}));

        ASSERT_TRUE(response.success);
        EXPECT_EQ(response.data->hasFirstSynced, c.hasFirstSynced);
        EXPECT_EQ(response.data->authenticated, c.authenticated);
        EXPECT_EQ(syncLogs->wasCalled(QStringLiteral("checkHasFirstSynced")), c.asksSync);
        // Written back as derived.
        EXPECT_EQ(profiles->saved.last(), *response.data);
    }
}

TEST_F(ProfileUseCases, TheThemeFollowsTheDesktopSettingsWhenThereAreAny)
{
    // The two values differ, so the result shows which one wins: appTheme 0 with a settings theme
    // of 1 is read as 1. Without settings, below, the stored appTheme stands.
    profiles->profile = Profile{.appTheme = 0, .desktopSetting = DesktopSetting{.theme = 1}};
    EXPECT_EQ(awaitTask(getProfile.call({})).data->appTheme, 1);

    profiles->profile = Profile{.appTheme = 1};
    EXPECT_EQ(awaitTask(getProfile.call({})).data->appTheme, 1);
}

TEST_F(ProfileUseCases, AFailedReadGivesTheDefaultProfileAndWritesNothing)
{
    profiles->profile = Profile{.user = User{.id = kProfileUser}, .locale = QStringLiteral("en_US")};
    // Two ways to have no profile: the first round makes getProfile fail, the second lets it
    // succeed with no data in the answer. Both must give the default profile.
    for (const bool withoutData : {false, true}) {
        profiles->failOn = withoutData ? QSet<QString>{} : QSet<QString>{QStringLiteral("getProfile")};
        profiles->answerWithoutProfile = withoutData;
        const auto response = awaitTask(getProfile.call({}));
        EXPECT_TRUE(response.success);
        EXPECT_EQ(response.data, Profile());
    }
    // Writing the default back here would replace a stored profile that merely could not be read
    // this time.
    EXPECT_TRUE(profiles->saved.isEmpty());
    EXPECT_FALSE(syncLogs->wasCalled(QStringLiteral("checkHasFirstSynced")));
}

TEST_F(ProfileUseCases, TheWriteBackIsNotAwaitedAndItsFailureOnlyLogged)
{
    profiles->profile = Profile{.user = User{.id = kProfileUser}, .accessToken = QStringLiteral("t")};
    markFirstSynced(kProfileUser);

    // The gate keeps saveProfile suspended. If getProfile awaited its write-back, the next line
    // could not complete before gate->open().
    const auto gate = profiles->hold(QStringLiteral("saveProfile"));
    const auto response = awaitTask(getProfile.call({}));
    EXPECT_TRUE(response.data->authenticated);
    EXPECT_EQ(gate->waitingCount(), 1); // still writing, and the answer is already there
    EXPECT_TRUE(profiles->profile->authenticated); // handed to the store before returning
    gate->open();

    // The hold is lifted first so that the second write-back runs straight into the error instead
    // of waiting at a gate.
    profiles->holdOn.clear();
    profiles->throwIn(QStringLiteral("saveProfile"), StoreError(QStringLiteral("preferences locked")));
    const auto despiteFailure = awaitTask(getProfile.call({}));
    EXPECT_TRUE(despiteFailure.success);
    // The write-back's error is missing from the answer, so the crash reporter is where it has to
    // show up, once.
    EXPECT_EQ(crashReporter->reports.size(), 1);
}

TEST_F(ProfileUseCases, SavingCompletesTheDesktopSettingsWithTheProfilesTheme)
{
    // The values expected when a profile without desktop settings is saved. Only theme follows the
    // profile, here appTheme 1; a change to the other defaults has to be repeated here.
    const DesktopSetting defaults{
        .fontSize = QStringLiteral("medium"), .customFontSize = 14, .fontFamily = QStringLiteral("system"),
        .editorWidth = QStringLiteral("default"), .editorBackground = QStringLiteral("default"), .theme = 1,
        .isAutoIndent = false, .snapshotInterval = 60000, .defaultNotebookName = QString(),
        .defaultRoute = QString(), .enableCardFloatWindowClipboardWatcher = false,
        .defaultCloseBehavior = QStringLiteral("close"), .isWordCountIncludeToken = false,
        .enableWindowOpacity = false, .windowOpacity = 87, .enableAlwaysOnTop = true};
    EXPECT_TRUE(awaitTask(saveProfile.call({.profile = Profile{.appTheme = 1}})).success);
    EXPECT_EQ(profiles->profile->desktopSetting, defaults);

    const DesktopSetting mine{.fontFamily = QStringLiteral("serif"), .theme = 1, .windowOpacity = 60};
    awaitTask(saveProfile.call({.profile = Profile{.appTheme = 0, .desktopSetting = mine}}));
    // Settings that exist are not filled up with defaults: fields left unset in mine stay unset
    // and only theme changes, from 1 to the profile's 0.
    EXPECT_EQ(profiles->profile->desktopSetting, mine.copyWith([](DesktopSetting &s) { s.theme = 0; }));
    EXPECT_EQ(profiles->profile->appTheme, 0);
}

// Signed out (a look changed on the sign-in screen) there is no user to send them for:
// stored here only.
TEST_F(ProfileUseCases, SettingsGoToTheServerOnlyWhenAskedOnlineAndSignedIn)
{
    struct Case {
        bool ask, online, signedIn, sent;
    };
    // One row has all three conditions and sends; each of the others drops exactly one of them, so
    // a condition that is no longer checked makes its own row fail.
    for (const auto &c : {Case{true, true, true, true}, Case{true, false, true, false}, Case{false, true, true, false},
                          Case{true, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "ask " << c.ask << " online " << c.online << " signed in " << c.signedIn);
        users->sentSettings.clear();
        profiles->saved.clear();
        connectivity->setConnected(c.online);
        const Profile profile{.user = User{.id = c.signedIn ? kProfileUser : QString()}, .appTheme = 1};

        EXPECT_TRUE(awaitTask(saveProfile.call({.profile = profile, .isSyncDesktopSetting = c.ask})).success);

        // The profile is stored in every row, whether or not the settings are sent.
        EXPECT_EQ(profiles->saved.size(), 1);
        ASSERT_EQ(users->sentSettings.size(), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(users->sentSettings.first().first, kProfileUser);
            // What goes out is the completed set as stored, not the missing one the caller passed
            // in.
            EXPECT_EQ(users->sentSettings.first().second, *profiles->profile->desktopSetting);
        }
    }
}

TEST_F(ProfileUseCases, ARejectedSettingsUpdateStillSucceedsButErrorsReachTheCaller)
{
    const ProfileParams params{.profile = Profile{.user = User{.id = kProfileUser}}, .isSyncDesktopSetting = true};
    // failOn makes the fake answer with a failure, which saving tolerates; throwIn below makes it
    // throw, which reaches the caller.
    users->failOn.insert(QStringLiteral("updateSetting"));
    EXPECT_TRUE(awaitTask(saveProfile.call(params)).success);

    users->throwIn(QStringLiteral("updateSetting"), HttpError(QStringLiteral("timeout")));
    profiles->saved.clear();
    EXPECT_THROW(awaitTask(saveProfile.call(params)), HttpError);
    EXPECT_EQ(profiles->saved.size(), 1); // stored before the send

    profiles->throwIn(QStringLiteral("saveProfile"), StoreError(QStringLiteral("locked")));
    // With the server error disarmed, the StoreError can come only from saveProfile. The empty
    // sentSettings then shows that nothing is sent for a profile that was not stored.
    users->throwOn.clear();
    users->sentSettings.clear();
    EXPECT_THROW(awaitTask(saveProfile.call(params)), StoreError);
    EXPECT_TRUE(users->sentSettings.isEmpty());
}

} // namespace
