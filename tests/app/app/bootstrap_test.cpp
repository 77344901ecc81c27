/*
 * Runs the real start-up against fakes and checks the StartState it returns together with what it
 * left in the injector and in Global. The environment and the stored profile share one fake
 * credential store and one fake preferences store, so a test that stores a profile first gets a
 * start-up that finds a signed-in author. The starts covered are one on an empty data folder, one
 * on a stored session whose service does not answer, and a second one in the same process.
 */
#include "app/app/bootstrap.h"
#include "app/core/error/error_bloc.h"
#include "app/core/global/global.h"
#include "app/core/network/network_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/widgets/overlay/overlay_host.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "support/stored_author.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// Start-up on an empty data folder, the fake credential store and preferences, and a
// service address where nothing listens (every request fails at once).
class BootstrapTest : public UiFixture {
protected:
    // Each call gives the same folder and the same two fake stores, so a second start in one test
    // meets what the first one left behind.
    BootstrapEnvironment environment()
    {
        return BootstrapEnvironment{
            .dataPath = folder.path() + QStringLiteral("/data"),
            .credentials = credentials,
            .preferences = preferences,
            .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
            .fileDialogs = std::make_shared<FakeFileDialogs>(),
        };
    }

    // A signed-in, first-synchronised profile stored as a previous run left it.
    void storeSignedInProfile()
    {
        const Profile profile = stored_author::saveProfile(QStringLiteral("5f0c1e2d3b4a59687a6b5c4d"), preferences,
                                                           credentials, [](Profile &p) {
                                                               // Turned off here and read back as
                                                               // start.showSideMenu, which ties the start state to
                                                               // the stored profile.
                                                               p.showSideMenu = false;
                                                               p.desktopSetting.reset();
                                                           });
        // The list of pages is empty: the author has a store of their own but nothing written in
        // it.
        stored_author::storePages(folder.path(), profile.user, {}, DateTime());
    }

    // Deletes the folder with its contents when the fixture is destroyed, so no test starts on the
    // data of another.
    QTemporaryDir folder;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<FakePreferencesStore> preferences = std::make_shared<FakePreferencesStore>();
};

TEST_F(BootstrapTest, HeadlessStartFromAnEmptyDataFolderRegistersEverythingInOrder)
{
    // The system's British English ends as en_US in the start state below: the language is kept,
    // the region is not.
    appearance->locale = QStringLiteral("en_GB");
    const StartState start = awaitTask(Bootstrap::init(environment()));

    EXPECT_EQ(start.firstRoute, QStringLiteral("/login"));
    EXPECT_EQ(start.locale.toString(), QStringLiteral("en_US"));
    // With no stored session nobody has been signed in or refused yet, so the status is unknown
    // rather than unauthenticated, although the first route is already the login.
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unknown);
    EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/data/database")).exists());
    EXPECT_EQ(Global::dataPath, folder.path() + QStringLiteral("/data"));
    EXPECT_TRUE(Global::isOnline);
    EXPECT_FALSE(Global::isWindows11);

    // The whole list is compared, order included, so a registration that is added, dropped or
    // moved has to be changed here as well. The services come before the holders.
    const QStringList expected{
        // services
        "VelumarkTheme", "PersistentCookieJar", "ObjectStore", "HttpClient", "PreferencesStore", "ErrorBloc",
        "ApiDataSource", "ObjectStoreDataSource", "PreferencesDataSource", "UserReposity", "PageReposity",
        "StoryReposity", "NotebookReposity", "ProfileReposity", "SyncReposity", "UtilityReposity", "CardReposity",
        "WritingMarathonReposity", "LoginUseCase", "AutoLoginUseCase", "LogoutUseCase", "GetProfileUseCase",
        "SaveProfileUseCase", "GetNotebookListByUserUseCase", "GetStoryListByNotebookUseCase",
        "GetPageListByStoryUseCase", "CreateWritingItemUseCase", "GetWritingItemUseCase", "UpdateWritingItemUseCase",
        "DeleteWritingItemUseCase", "GetRecentPageUseCase", "GetPageListByParentUseCase", "SearchPageUseCase",
        "GetRecentPageListUseCase", "FirstSyncUseCase", "ScheduleSyncUseCase", "StopScheduleSyncUseCase",
        "FetchPageUseCase", "ExportPageUseCase", "GetPageVersionListUseCase", "DownloadUseCase",
        "GetRestorePageListUseCase", "ClearRestorePageListUseCase", "RestorePageUseCase", "CheckImageQuotasUseCase",
        "UploadImageQiniuUseCase", "ExportStoryUseCase", "ExportNotebookUseCase", "UploadPageUseCase",
        "ClearProfileUseCase", "DeleteAccountUseCase", "CreateCardUseCase", "GetTemporaryCardUseCase",
        "SaveTemporaryCardUseCase", "OCRUseCase", "GetCardByTitleUseCase", "CheckUpdateUseCase",
        "CreateWritingMarathonUseCase", "UpdateWritingMarathonUseCase", "AddPageVersionUseCase",
        // holders
        "RouterDelegates", "NetworkCubit", "ProfileCubit", "LocaleCubit", "SideMenuCubit", "ThemeCubit",
        "NavigationCubit", "AuthenticationBloc", "WritingBloc", "PageTreeBloc", "SyncCubit", "FontCubit",
        "AudioCubit", "VendorCubit", "SlipBoxCubit", "WritingMarathonBloc",
    };
    EXPECT_EQ(injector.registrationOrder(), expected);
}

TEST_F(BootstrapTest, AnAutomaticLoginTheServiceDoesNotAnswerStartsOnTheStoredSessionAndShowsNothing)
{
    // Has to come before init, which looks for the session while it runs.
    storeSignedInProfile();
    OverlayHost &host = overlayHost();

    const StartState start = awaitTask(Bootstrap::init(environment()));

    // Nothing listens at the service's address: like an offline start, the author is
    // signed in on the stored session, and the login is tried again later.
    EXPECT_TRUE(start.authenticated);
    // The author counts as signed in, yet the login is still owed: this flag tells the caller to
    // try it again.
    EXPECT_TRUE(start.retryAutoLogin);
    EXPECT_EQ(start.firstRoute, QStringLiteral("/writing"));
    EXPECT_FALSE(start.showSideMenu);
    EXPECT_EQ(start.locale.toString(), QStringLiteral("en_US"));
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::authenticated);
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().user.id, QStringLiteral("5f0c1e2d3b4a59687a6b5c4d"));

    // The failed request is not lost. The error holder keeps it as a common failure, while the
    // overlay host shows neither a toast nor a dialog for it.
    const ErrorState &error = injector.get<ErrorBloc>().state();
    EXPECT_EQ(error.status, ErrorStatus::onHttpError);
    ASSERT_TRUE(error.failure);
    EXPECT_EQ(error.failure->type, ErrorType::common);
    EXPECT_EQ(host.currentToast(), nullptr);
    EXPECT_EQ(host.dialogCount(), 0);
}

TEST_F(BootstrapTest, ASecondStartInOneProcessFailsAndIsNotSwallowed)
{
    awaitTask(Bootstrap::init(environment()));
    // The second start registers into a scope of its own, so the failure looked for is that of the
    // open store and not a clash with the registrations of the first start.
    ScopedInjector again;
    // The object store of this name is open already: start-up ends with the error.
    EXPECT_ANY_THROW(awaitTask(Bootstrap::init(environment())));
}

} // namespace
