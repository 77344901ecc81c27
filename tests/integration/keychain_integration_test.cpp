// The QtKeychain credential store against a real Secret Service: its own program
// (velumark_keychain_tests), run by ctest as velumark_keychain_integration inside
// tests/support/run_with_secret_service.sh, which starts a private, unlocked keyring
// and sets VELUMARK_SECRET_SERVICE. Run by hand outside it, it skips; under CI it fails.
#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"
#include "core/utils/errors.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/reposities/profile_reposity_impl.h"
#include "support/async.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// GoogleTest builds a new fixture for each test, so the two tests also get different service
// names. A skip or a fatal failure in SetUp() keeps the test body from running, so no entry is
// written without the private keyring.
class KeychainIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the exact value "1" lets the tests run. With anything else, a non-empty CI variable
        // turns the outcome into a failure, and FAIL() returns before the skip is reached.
        if (qEnvironmentVariable("VELUMARK_SECRET_SERVICE") == QLatin1String("1"))
            return;
        const char *why = "needs a private Secret Service: run through tests/support/run_with_secret_service.sh "
                          "(ctest -R velumark_keychain_integration)";
        // In CI the credential store must really be tested: a skip there would pass unseen.
        if (!qEnvironmentVariableIsEmpty("CI"))
            FAIL() << why;
        GTEST_SKIP() << why;
    }

    // A service name of its own, so runs never see each other's entries.
    const QString service = QStringLiteral("velumark-test-%1").arg(QRandomGenerator::global()->generate(), 0, 16);
};

TEST_F(KeychainIntegration, StoresReplacesAndRemovesSecrets)
{
    KeychainCredentialStore store(service);
    // A missing entry reads as std::nullopt, not as an error or an empty string.
    EXPECT_EQ(awaitTask(store.read(s(u"accessToken"))), std::nullopt);
    awaitTask(store.remove(s(u"accessToken"))); // nothing there: no error

    awaitTask(store.write(s(u"accessToken"), s(u"tok-1")));
    // The key symbol lies outside the basic plane, two UTF-16 units and four UTF-8 bytes, so a
    // store that narrowed the text to Latin-1 or cut it short would fail the comparison below.
    awaitTask(store.write(s(u"localPassword"), s(u"密码 ✓ \U0001F511")));
    EXPECT_EQ(awaitTask(store.read(s(u"accessToken"))), std::optional<QString>(s(u"tok-1")));
    EXPECT_EQ(awaitTask(store.read(s(u"localPassword"))), std::optional<QString>(s(u"密码 ✓ \U0001F511")));

    awaitTask(store.write(s(u"accessToken"), s(u"tok-2")));
    // Reads through a second store object of the same service: a value remembered only inside the
    // first one would not pass.
    EXPECT_EQ(awaitTask(KeychainCredentialStore(service).read(s(u"accessToken"))), std::optional<QString>(s(u"tok-2")));

    awaitTask(store.remove(s(u"accessToken")));
    awaitTask(store.remove(s(u"localPassword")));
    EXPECT_EQ(awaitTask(store.read(s(u"accessToken"))), std::nullopt);
    EXPECT_EQ(awaitTask(store.read(s(u"localPassword"))), std::nullopt);
}

TEST_F(KeychainIntegration, ProfileAndCookiesSurviveARestart)
{
    QTemporaryDir dir;
    const Profile saved = [] {
        Profile p;
        p.user.id = s(u"65a1b2c3d4e5f60718293a4b");
        p.user.username = s(u"ann");
        p.accessToken = s(u"tok-kc");
        p.localPassword = s(u"pw-kc");
        p.authenticated = true;
        return p;
    }();
    {
        // This block is the first run of the program. Its objects are gone at the closing brace,
        // so what the second set finds must come from the keyring or the folder.
        auto credentials = std::make_shared<KeychainCredentialStore>(service);
        auto prefs = std::make_shared<SettingsPreferencesStore>(dir.filePath(s(u"prefs.ini")));
        PreferencesDataSource source(prefs, credentials);
        ProfileReposityImpl repo(source);
        awaitTask(repo.saveProfile(saved));
        PersistentCookieJar jar(credentials, dir.path());
        // Path=/ matters: without it the cookie would default to the path /users and not match the
        // request for / below. With neither Expires nor Max-Age it is a session cookie, yet the
        // jar is expected to bring it back.
        awaitTask(jar.saveFromResponse(QUrl(s(u"https://api.example.com/users/login")),
                                       {"accessToken=tok-kc; Path=/; HttpOnly"}));
    }
    QFile ini(dir.filePath(s(u"prefs.ini")));
    // Must stop the test on failure: an ini file that could not be read would give empty bytes,
    // and the two searches for secrets would pass without proving anything.
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray plain = ini.readAll();
    EXPECT_FALSE(plain.contains("tok-kc"));
    EXPECT_FALSE(plain.contains("pw-kc"));

    auto credentials = std::make_shared<KeychainCredentialStore>(service);
    auto prefs = std::make_shared<SettingsPreferencesStore>(dir.filePath(s(u"prefs.ini")));
    PreferencesDataSource source(prefs, credentials);
    ProfileReposityImpl repo(source);
    EXPECT_EQ(*awaitTask(repo.getProfile()).data, saved);
    PersistentCookieJar jar(credentials, dir.path());
    const QList<QNetworkCookie> cookies = awaitTask(jar.loadForRequest(QUrl(s(u"https://api.example.com/"))));
    // Stops here on an empty list, which first() below must not be called on.
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_EQ(cookies.first().value(), QByteArray("tok-kc"));

    awaitTask(jar.deleteAll());
    // Saving a default profile is how signing out is played here. Both secrets must then be gone,
    // not stored as empty strings, and the jar's own entry must have gone with deleteAll(). This
    // also leaves the keyring without the entries checked below.
    Profile signedOut;
    awaitTask(repo.saveProfile(signedOut));
    EXPECT_EQ(awaitTask(credentials->read(s(u"accessToken"))), std::nullopt);
    EXPECT_EQ(awaitTask(credentials->read(s(u"localPassword"))), std::nullopt);
    EXPECT_EQ(awaitTask(credentials->read(QString::fromLatin1(PersistentCookieJar::storeEntry))), std::nullopt);
}

} // namespace
