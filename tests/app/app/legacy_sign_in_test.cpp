// The sign-in an earlier version kept for every data folder at once (one preferences
// file of the desktop, credential entries with fixed names) moves into one folder's
// own home at that folder's first start, and never into a folder of another account.
#include "app/app/bootstrap.h"
#include "app/app/legacy_sign_in.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "core/platform/credential_store.h"
#include "core/platform/data_folder.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// The one account the tests sign in with. It is the saved profile's user id, the tail of the
// card's key and the user of the first synchronisation, so a folder belongs to this account when
// those strings are equal.
const QString account = QStringLiteral("5f0c1e2d3b4a59687a6b5c4d");

// Holds the two old places, shared by all folders of a test, and a temporary directory for the
// folders. googletest builds a new fixture for each test, so nothing carries over between tests,
// but the cases looped over inside one test do share these members.
class LegacySignInTest : public UiFixture {
protected:
    // What an earlier version left: the profile and an unsaved card in the desktop's
    // preferences, the token, the remembered password and the cookies under fixed names.
    void storeEarlierSignIn()
    {
        Profile profile;
        profile.user.id = account;
        profile.user.username = QStringLiteral("ada");
        profile.lastLoginName = QStringLiteral("ada");
        profile.rememberPassword = true;
        profile.accessToken = QStringLiteral("old-token");
        profile.localPassword = QStringLiteral("old password");
        profile.locale = QStringLiteral("en_US");
        // Saving through the real reposity splits the profile as the application would: the token
        // and the password become entries of the desktop store, the rest goes to the preferences.
        // With the cookies added below, the desktop holds three entries.
        PreferencesDataSource source(legacyPreferences, desktop);
        ProfileReposityImpl reposity(source);
        awaitTask(reposity.saveProfile(profile));
        // The key carries the account's id, so this value shows that the takeover moves more than
        // the profile.
        legacyPreferences->values.insert(QStringLiteral("temporary_card:") + account, QStringLiteral("{\"title\":\"x\"}"));
        desktop->entries.insert(QStringLiteral("cookies"), QStringLiteral("[cookie jar]"));
    }

    std::shared_ptr<ScopedCredentialStore> folderCredentials(const QString &folder)
    {
        // Each folder's store is a view on the same desktop store, kept apart by its scope alone.
        // Whatever is written through it therefore also shows up in desktop->entries.
        return std::make_shared<ScopedCredentialStore>(desktop, DataFolder::credentialScope(folder));
    }

    // A store whose user has (or has not) done a first synchronisation in this folder.
    void storeFirstSync(const QString &folder, const QString &userId)
    {
        const auto store = ObjectStore::open(folder + QStringLiteral("/database"));
        SyncLog marker;
        marker.id = QStringLiteral("log1");
        marker.status = SyncStatus::finished;
        marker.user = User{.id = userId};
        // For a folder that is not the default one, this log is what ties it to the account when
        // Bootstrap::init looks for a reason to take the sign-in over.
        store->writeTxn([&] { store->syncLogs().put(marker); });
    }

    BootstrapEnvironment environment(const QString &folder, std::shared_ptr<FakePreferencesStore> prefs,
                                     bool isDefault)
    {
        // Each environment points at the same two old stores, so what one start moves away is gone
        // for the next. The address is on the local machine, so no request leaves it.
        return BootstrapEnvironment{
            .dataPath = folder,
            .credentials = folderCredentials(folder),
            .preferences = std::move(prefs),
            .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
            .fileDialogs = std::make_shared<FakeFileDialogs>(),
            .legacySignIn = LegacySignIn{legacyPreferences, desktop},
            .isDefaultFolder = isDefault,
        };
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeCredentialStore> desktop = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<FakePreferencesStore> legacyPreferences = std::make_shared<FakePreferencesStore>();
};

TEST_F(LegacySignInTest, TheFolderThatTakesItOverGetsAllOfItAndTheOldPlacesAreEmptied)
{
    struct Case {
        const char *name;
        bool isDefault;
        QString firstSyncOf; // whose first synchronisation the folder's store holds
        bool takesOver;
    };
    // Being the default folder is enough on its own; another folder needs a first synchronisation
    // by the very account in the old profile.
    const Case cases[] = {
        {"the default folder, empty", true, QString(), true},
        {"another folder where the account was synchronised", false, account, true},
        {"another folder of another account", false, QStringLiteral("65a1b2c3d4e5f60718293a4b"), false},
        {"another folder, empty", false, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the desktop store. Without this, the scoped copies made by the first two
        // cases would be counted with the three old entries in the later ones.
        desktop->entries.clear();
        legacyPreferences->values.clear();
        storeEarlierSignIn();
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        QDir().mkpath(folder);
        const auto prefs = std::make_shared<FakePreferencesStore>();
        const auto credentials = folderCredentials(folder);
        // Stands in for a look into the folder's store, so no database is needed here. In the
        // third case the ids differ and the answer is false.
        const std::function<bool(const QString &)> holds = [&c](const QString &userId) {
            return !c.firstSyncOf.isEmpty() && userId == c.firstSyncOf;
        };
        // Copied before the call, because a takeover empties the original map.
        const QMap<QString, QString> before = legacyPreferences->values;

        const bool took = awaitTask(
            takeOverLegacySignIn(LegacySignIn{legacyPreferences, desktop}, prefs, credentials, c.isDefault, holds));

        EXPECT_EQ(took, c.takesOver);
        if (c.takesOver) {
            // Comparing whole maps proves that the card arrived with the profile and that nothing
            // else was added.
            EXPECT_EQ(prefs->values, before);
            EXPECT_EQ(awaitTask(credentials->read(QStringLiteral("accessToken"))),
                      std::optional<QString>(QStringLiteral("old-token")));
            EXPECT_EQ(awaitTask(credentials->read(QStringLiteral("localPassword"))),
                      std::optional<QString>(QStringLiteral("old password")));
            EXPECT_EQ(awaitTask(credentials->read(QStringLiteral("cookies"))),
                      std::optional<QString>(QStringLiteral("[cookie jar]")));
            EXPECT_TRUE(legacyPreferences->values.isEmpty());
            // These are the bare names. The folder's copies lie in the same map under scoped keys
            // and do not match them.
            for (const QString &name : legacyCredentialNames())
                EXPECT_FALSE(desktop->entries.contains(name)) << name.toStdString();
        } else {
            EXPECT_TRUE(prefs->values.isEmpty());
            EXPECT_EQ(legacyPreferences->values, before);
            EXPECT_EQ(desktop->entries.size(), 3) << "the old entries stay, and no new one is made";
        }
    }
}

TEST_F(LegacySignInTest, NothingMovesIntoAFolderThatHasItsOwnProfileOrWhenAStoreFails)
{
    storeEarlierSignIn();
    const QMap<QString, QString> oldPreferences = legacyPreferences->values;
    const QMap<QString, QString> oldEntries = desktop->entries;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const auto credentials = folderCredentials(folder);

    const auto own = std::make_shared<FakePreferencesStore>();
    // The folder counts as the default one in the call below, which would otherwise let it take
    // over, so the profile alone causes the refusal.
    own->values.insert(QStringLiteral("profile"), QStringLiteral("{\"user\":{}}"));
    EXPECT_FALSE(awaitTask(takeOverLegacySignIn(LegacySignIn{legacyPreferences, desktop}, own, credentials, true, {})));
    EXPECT_EQ(own->values.value(QStringLiteral("profile")), QStringLiteral("{\"user\":{}}"));

    // A credential store that cannot be read: the old sign-in stays where it is, and
    // the folder gets no profile, so the next start tries again.
    const auto fresh = std::make_shared<FakePreferencesStore>();
    // Only one of the three entries fails, so a takeover that had already read the others must
    // still be given up as a whole.
    desktop->failReadsOf.insert(QStringLiteral("cookies"));
    EXPECT_FALSE(awaitTask(takeOverLegacySignIn(LegacySignIn{legacyPreferences, desktop}, fresh, credentials, true, {})));
    // A profile left here would block the retry below, just as the one in `own` did.
    EXPECT_FALSE(fresh->values.contains(QStringLiteral("profile")));
    desktop->failReadsOf.clear();
    for (auto it = oldEntries.cbegin(); it != oldEntries.cend(); ++it)
        EXPECT_EQ(desktop->entries.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(legacyPreferences->values, oldPreferences);

    // Same stores and same arguments as the failed attempt: only the readable cookies make the
    // difference.
    EXPECT_TRUE(awaitTask(takeOverLegacySignIn(LegacySignIn{legacyPreferences, desktop}, fresh, credentials, true, {})));
}

TEST_F(LegacySignInTest, AtStartTheAccountsFolderStartsSignedInAndASecondFolderSharesNothing)
{
    // Offline, the start has to reach the signed-in state from what is stored locally.
    connectivity->setConnected(false);
    storeEarlierSignIn();
    const QString folder = dir.filePath(QStringLiteral("data"));
    storeFirstSync(folder, account);

    {
        // The inner block ends the first run before the second start sets up its own objects.
        ScopedInjector run;
        const StartState start =
            awaitTask(Bootstrap::init(environment(folder, std::make_shared<FakePreferencesStore>(), false)));
        EXPECT_TRUE(start.authenticated);
        EXPECT_EQ(start.firstRoute, QStringLiteral("/writing"));
        EXPECT_EQ(injector.get<AuthenticationBloc>().state().user.id, account);
    }

    // The default folder starts later: the sign-in has moved, nothing is offered there.
    ScopedInjector run;
    // As the default folder it would be entitled to the sign-in, so it stays signed out only
    // because the first run emptied the old places.
    const QString other = dir.filePath(QStringLiteral("default"));
    const auto otherPrefs = std::make_shared<FakePreferencesStore>();
    const StartState start = awaitTask(Bootstrap::init(environment(other, otherPrefs, true)));
    EXPECT_FALSE(start.authenticated);
    EXPECT_EQ(start.firstRoute, QStringLiteral("/login"));
    // Looks for the account's id instead of a missing profile, so a start that writes a blank
    // profile of its own still passes.
    EXPECT_FALSE(otherPrefs->values.value(QStringLiteral("profile")).contains(account));
    // Both reads go to one desktop store under the same name; only the folder's scope decides that
    // one finds nothing and the other the password.
    EXPECT_EQ(awaitTask(folderCredentials(other)->read(QStringLiteral("localPassword"))), std::nullopt);
    EXPECT_EQ(awaitTask(folderCredentials(folder)->read(QStringLiteral("localPassword"))),
              std::optional<QString>(QStringLiteral("old password")));
}

} // namespace
