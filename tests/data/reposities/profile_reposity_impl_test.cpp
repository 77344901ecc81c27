/*
 * Checks how ProfileReposityImpl splits a profile between two stores: one JSON text under the key
 * "profile" in the preferences, and the access token and remembered password in the credential
 * store. Both stores are fakes that the tests fill, make fail and inspect directly, while the
 * repository is driven through getProfile and saveProfile. Reading can also write, because secrets
 * found in the JSON are moved to the credential store. The cases cover unreadable text, the round
 * trip, signing out, that move, failing stores and overlapping saves.
 */
#include "core/utils/errors.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_preferences_store.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// Serves as the delay inside a fake credential write, so that one save can be made slower than
// another.
QCoro::Task<void> pause(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

// The members are initialised in the order they are declared: the stores first, then the source
// built on them, then the repository. GoogleTest builds a new fixture for each test, so no stored
// profile carries over from one to the next.
class ProfileReposityTest : public PlatformFixture {
protected:
    // Text that is missing or is not a JSON object gives an empty object here, so a failed save
    // shows up as missing keys, not as a crash.
    QJsonObject storedJson() const
    {
        return QJsonDocument::fromJson(prefs->values.value(s(u"profile")).toUtf8()).object();
    }

    // Gives many fields a value that differs from the default, so a field lost on the way through
    // JSON makes the comparison of whole profiles fail.
    Profile signedIn() const
    {
        Profile p;
        p.user = User{.id = s(u"65a1b2c3d4e5f60718293a4b"), .username = s(u"ann"), .email = s(u"ann@example.com"),
                      .password = s(u"secret"), .inviteCode = s(u"INV"),
                      .created = DateTime::utc(2024, 1, 2, 3, 4, 5, 678), .updated = DateTime::local(2024, 2, 3),
                      .regisetrPlatform = s(u"desktop"), .token = s(u"user-token")};
        p.accessToken = s(u"tok-123");
        p.lastLoginName = s(u"ann");
        p.locale = s(u"en_US");
        p.appTheme = 1;
        p.dimissUpdateVersion = s(u"1.2.3");
        p.desktopSetting = DesktopSetting{};
        p.desktopSetting->fontSize = s(u"large");
        p.hasIntroduced = true;
        p.rememberPassword = true;
        p.lastLogined = DateTime::local(2024, 4, 30, 22, 15, 0, 5, 7);
        p.localPassword = s(u"pw-456");
        p.showSideMenu = false;
        p.isFollowSystemTheme = true;
        p.authenticated = true;
        p.hasFirstSynced = true;
        p.cardFloatWindowHeight = 400;
        p.cardFloatWindowWidth = 300;
        return p;
    }

    std::shared_ptr<FakePreferencesStore> prefs = std::make_shared<FakePreferencesStore>();
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    PreferencesDataSource source{prefs, credentials};
    ProfileReposityImpl repo{source};
};

// One field of the wrong type is enough to reject the whole profile: the last text has a usable
// "accessToken", yet the answer is the default profile because "showSideMenu" is 1 and not a
// boolean. The read still counts as a success.
TEST_F(ProfileReposityTest, WithoutAReadableProfileGivesTheDefaultAndWritesNothing)
{
    const QList<std::optional<QString>> stored = {
        std::nullopt,
        s(u"not json"),
        s(u"[1,2]"),
        s(u"{}"),
        s(u"{\"user\":null}"),
        s(u"{\"user\":\"65a1b2c3d4e5f60718293a4b\"}"),
        s(u"{\"user\":{},\"appTheme\":\"dark\"}"),
        s(u"{\"user\":{},\"lastLogined\":\"yesterday\"}"),
        s(u"{\"user\":{},\"accessToken\":\"tok\",\"showSideMenu\":1}"),
    };
    for (const auto &text : stored) {
        SCOPED_TRACE(text.value_or(s(u"(none)")).toStdString());
        // The stores are shared by the cases, so the text, the write count and the log are reset.
        // Without the clear, a case with no text would read the one before it.
        prefs->values.clear();
        if (text)
            prefs->values.insert(s(u"profile"), *text);
        prefs->writes = 0;
        credentials->log.clear();

        const DataResponse<Profile> answer = awaitTask(repo.getProfile());
        EXPECT_TRUE(answer.success);
        ASSERT_TRUE(answer.data);
        EXPECT_EQ(*answer.data, Profile());
        // Comparing with Profile() cannot notice a changed default, so two defaults are pinned by
        // value.
        EXPECT_EQ(answer.data->locale, s(u"zh_CN"));
        EXPECT_TRUE(answer.data->showSideMenu);
        EXPECT_EQ(prefs->writes, 0);
        // The unreadable text stays as it was and is not replaced by a default profile. For the
        // case without text, value() gives a null string, which equals QString().
        EXPECT_EQ(prefs->values.value(s(u"profile")), text.value_or(QString()));
        EXPECT_FALSE(credentials->log.join(QLatin1Char(' ')).contains(s(u"write")));
    }
}

TEST_F(ProfileReposityTest, SavedProfileComesBackWithSecretsOnlyInTheCredentialStore)
{
    const Profile saved = signedIn();
    awaitTask(repo.saveProfile(saved));

    const QString text = prefs->values.value(s(u"profile"));
    // The search covers the whole text, so a secret copied under any other key would be found too.
    for (const QString &secret : {s(u"tok-123"), s(u"pw-456"), s(u"user-token"), s(u"secret")})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    const QJsonObject json = storedJson();
    // The fallback "?" is returned when the key is absent or not a string, so these checks need
    // the key to be there with an empty string as its value.
    EXPECT_EQ(json[s(u"accessToken")].toString(QStringLiteral("?")), QString());
    EXPECT_EQ(json[s(u"localPassword")].toString(QStringLiteral("?")), QString());
    EXPECT_EQ(json[s(u"user")][s(u"token")].toString(QStringLiteral("?")), QString());
    EXPECT_EQ(credentials->entries.value(s(u"accessToken")), s(u"tok-123"));
    EXPECT_EQ(credentials->entries.value(s(u"localPassword")), s(u"pw-456"));

    const DataResponse<Profile> read = awaitTask(repo.getProfile());
    ASSERT_TRUE(read.success && read.data);
    Profile expected = saved;
    // The user's own token and password are dropped by the save, not moved: neither comes back,
    // unlike accessToken and localPassword.
    expected.user.token.clear();
    expected.user.password.clear();
    EXPECT_EQ(*read.data, expected);
    EXPECT_EQ(read.data->cardFloatWindowHeight, 400.0);
    EXPECT_EQ(read.data->cardFloatWindowWidth, 300.0);
}

// An empty secret in a saved profile means that its entry is removed. The default profile has no
// access token, so saving it after a signed-in one deletes that entry, while the password that is
// still set keeps its own.
TEST_F(ProfileReposityTest, SigningOutRemovesTheTokenAndKeepsARememberedPassword)
{
    awaitTask(repo.saveProfile(signedIn()));
    Profile out;
    out.lastLoginName = s(u"ann");
    out.rememberPassword = true;
    out.localPassword = s(u"pw-456");
    awaitTask(repo.saveProfile(out));
    EXPECT_FALSE(credentials->entries.contains(s(u"accessToken")));
    EXPECT_EQ(credentials->entries.value(s(u"localPassword")), s(u"pw-456"));

    // rememberPassword stays true here; the entry goes because the password is empty, not because
    // of the flag.
    out.localPassword.clear();
    awaitTask(repo.saveProfile(out));
    EXPECT_TRUE(credentials->entries.isEmpty());
    EXPECT_EQ(*awaitTask(repo.getProfile()).data, out);
}

// Reading is what triggers the move, so no save is called here. The three cases show who wins: a
// non-empty clear value replaces an entry ("old-tok" over "stale"), while an empty clear value
// leaves an entry alone ("kept-pw"). The second rule differs from saveProfile, where an empty
// secret removes the entry.
TEST_F(ProfileReposityTest, MovesSecretsLeftInTheClearOnce)
{
    struct Case {
        const char *name;
        QString accessToken;    // in the old JSON
        QString localPassword;  // in the old JSON
        QMap<QString, QString> entries; // already in the credential store
        QString expectedToken;
        QString expectedPassword;
    };
    const QList<Case> cases = {
        {"both in the clear", s(u"old-tok"), s(u"old-pw"), {}, s(u"old-tok"), s(u"old-pw")},
        {"the clear value replaces the entry", s(u"old-tok"), s(u""), {{s(u"accessToken"), s(u"stale")}}, s(u"old-tok"), s(u"")},
        {"an entry without a clear value stays", s(u"old-tok"), s(u""), {{s(u"localPassword"), s(u"kept-pw")}},
         s(u"old-tok"), s(u"kept-pw")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces whatever the previous case moved into the store, so that each case starts from
        // its own entries.
        credentials->entries = c.entries;
        QJsonObject old{{s(u"user"), QJsonObject{{s(u"_id"), s(u"65a1b2c3d4e5f60718293a4b")}, {s(u"username"), s(u"ann")},
                                                 {s(u"token"), s(u"user-token")}}},
                        {s(u"accessToken"), c.accessToken},
                        {s(u"localPassword"), c.localPassword},
                        {s(u"locale"), s(u"en_US")},
                        {s(u"authenticated"), true}};
        prefs->values.insert(s(u"profile"), QString::fromUtf8(QJsonDocument(old).toJson()));

        const Profile first = *awaitTask(repo.getProfile()).data;
        EXPECT_EQ(first.accessToken, c.expectedToken);
        EXPECT_EQ(first.localPassword, c.expectedPassword);
        EXPECT_EQ(first.user.token, QString());
        EXPECT_EQ(first.locale, s(u"en_US"));
        EXPECT_EQ(credentials->entries.value(s(u"accessToken")), c.expectedToken);
        EXPECT_EQ(credentials->entries.value(s(u"localPassword")), c.expectedPassword);
        const QString text = prefs->values.value(s(u"profile"));
        // The user's token is removed from the text as well, though it is not among the secrets
        // that are moved.
        EXPECT_FALSE(text.contains(s(u"old-tok")) || text.contains(s(u"old-pw")) || text.contains(s(u"user-token")));

        // The second read must give the same profile from the cleaned text and the entries,
        // without writing the preferences again.
        const int writes = prefs->writes;
        EXPECT_EQ(*awaitTask(repo.getProfile()).data, first);
        EXPECT_EQ(prefs->writes, writes); // moved once
    }
}

// A profile an earlier version wrote with its secrets in the clear.
QString oldProfileText(const QString &accessToken, const QString &localPassword)
{
    const QJsonObject old{{s(u"user"), QJsonObject{{s(u"_id"), s(u"65a1b2c3d4e5f60718293a4b")}, {s(u"username"), s(u"ann")}}},
                          {s(u"accessToken"), accessToken},
                          {s(u"localPassword"), localPassword},
                          {s(u"locale"), s(u"en_US")}};
    return QString::fromUtf8(QJsonDocument(old).toJson());
}

// The order inside the move matters: the JSON may lose its secret after the credential store has
// taken it, not before. Otherwise a failed write would destroy the token. The caller still gets
// the token, taken from the JSON.
TEST_F(ProfileReposityTest, AFailedMoveKeepsTheClearSecretForTheNextTryAndStillAnswers)
{
    prefs->values.insert(s(u"profile"), oldProfileText(s(u"old-tok"), s(u"")));
    credentials->failWrites = true;

    const DataResponse<Profile> first = awaitTask(repo.getProfile());
    ASSERT_TRUE(first.success && first.data);
    EXPECT_EQ(first.data->accessToken, s(u"old-tok"));
    EXPECT_EQ(first.data->locale, s(u"en_US"));
    EXPECT_TRUE(prefs->values.value(s(u"profile")).contains(s(u"old-tok")));
    EXPECT_FALSE(credentials->entries.contains(s(u"accessToken")));

    credentials->failWrites = false;
    // No save is needed in between: the clear token is still in the text, so the next read tries
    // the move again and finishes it.
    const DataResponse<Profile> second = awaitTask(repo.getProfile());
    EXPECT_EQ(second.data->accessToken, s(u"old-tok"));
    EXPECT_EQ(credentials->entries.value(s(u"accessToken")), s(u"old-tok"));
    EXPECT_FALSE(prefs->values.value(s(u"profile")).contains(s(u"old-tok")));
}

TEST_F(ProfileReposityTest, ASecretThatCannotBeReadIsNeverDeletedByASave)
{
    // The old JSON holds the token; the remembered password is already in the store
    // but cannot be read just now.
    prefs->values.insert(s(u"profile"), oldProfileText(s(u"old-tok"), s(u"")));
    credentials->entries.insert(s(u"localPassword"), s(u"kept-pw"));
    // Fails reads of this one entry, so the token can still be moved during the same read.
    credentials->failReadsOf = {s(u"localPassword")};

    const DataResponse<Profile> read = awaitTask(repo.getProfile());
    ASSERT_TRUE(read.success && read.data);
    EXPECT_EQ(read.data->accessToken, s(u"old-tok"));
    EXPECT_EQ(read.data->localPassword, QString());
    EXPECT_EQ(credentials->entries.value(s(u"accessToken")), s(u"old-tok")); // the move happened
    EXPECT_EQ(credentials->entries.value(s(u"localPassword")), s(u"kept-pw"));

    // Writing the profile back as it was read (what reading the profile does) keeps it too.
    Profile back = *read.data;
    back.locale = s(u"zh_CN");
    // back.localPassword is empty because the read failed, not because the user cleared it. The
    // save must tell these apart, or it would delete "kept-pw".
    awaitTask(repo.saveProfile(back));
    EXPECT_EQ(credentials->entries.value(s(u"localPassword")), s(u"kept-pw"));

    credentials->failReadsOf.clear();
    // This successful read also ends the protection: from here on an empty password deletes the
    // entry.
    EXPECT_EQ(awaitTask(repo.getProfile()).data->localPassword, s(u"kept-pw"));
    // Once read, "" means "forget it" again.
    back.localPassword.clear();
    awaitTask(repo.saveProfile(back));
    EXPECT_FALSE(credentials->entries.contains(s(u"localPassword")));
}

TEST_F(ProfileReposityTest, StoreFailures)
{
    awaitTask(repo.saveProfile(signedIn()));
    const QString before = prefs->values.value(s(u"profile"));

    // A credential write that fails stops the save before the JSON.
    Profile changed = signedIn();
    changed.locale = s(u"zh_CN");
    credentials->failWrites = true;
    EXPECT_THROW(awaitTask(repo.saveProfile(changed)), StoreError);
    // The text still has the locale en_US; had the JSON been written first, it would describe a
    // profile whose secrets were not stored.
    EXPECT_EQ(prefs->values.value(s(u"profile")), before);
    credentials->failWrites = false;

    // Now the credentials can be written and the JSON cannot; this failure reaches the caller as
    // well.
    prefs->failWrites = true;
    EXPECT_THROW(awaitTask(repo.saveProfile(changed)), StoreError);
    prefs->failWrites = false;

    // Unreadable entries count as absent: the profile then looks signed out.
    credentials->failReads = true;
    const DataResponse<Profile> read = awaitTask(repo.getProfile());
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.data->accessToken, QString());
    EXPECT_EQ(read.data->localPassword, QString());
    EXPECT_EQ(read.data->user.username, s(u"ann"));
}

TEST_F(ProfileReposityTest, SavesLandInTheOrderTheyWereStarted)
{
    // The first save's secret takes longer to store than the second's.
    int writes = 0;
    // The counter makes the first credential write wait 60 ms and the later ones 0 ms. The lambda
    // holds it by reference, so it must outlive both saves.
    credentials->beforeWrite = [&writes](QString) { return pause(writes++ == 0 ? 60 : 0); };
    Profile first = signedIn();
    first.locale = s(u"en_US");
    Profile second = signedIn();
    second.locale = s(u"zh_CN");
    second.accessToken = s(u"tok-second");
    // A QCoro task starts running when it is called, up to its first suspension, so both saves are
    // under way before either is awaited.
    QCoro::Task<void> a = repo.saveProfile(first); // started, not awaited
    QCoro::Task<void> b = repo.saveProfile(second);
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    // If the saves could overtake each other, the slow first one would finish last and leave en_US
    // and "tok-123" behind.
    EXPECT_EQ(storedJson()[s(u"locale")].toString(), s(u"zh_CN"));
    EXPECT_EQ(credentials->entries.value(s(u"accessToken")), s(u"tok-second"));
}

} // namespace
