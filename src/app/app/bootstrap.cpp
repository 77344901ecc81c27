/*
 * Builds the application's object graph and decides how it starts. init() first fills the injector
 * with stores, network, repositories and use cases, then passes the use cases to startHolders(),
 * which reads the profile, tries the automatic login where it applies and registers the holders to
 * match the resulting start state. Order matters throughout, because later registrations take
 * earlier ones out of the injector by type. Callbacks that outlive a step reach the holders
 * through weak pointers, and the start state and navigation handler live in one static record
 * behind the accessors at the end.
 */
#include "app/app/bootstrap.h"
#include "app/app/route_guards.h"

#include "app/core/global/application_info.h"
#include "app/core/di/injector.h"
#include "app/core/error/error_bloc.h"
#include "app/core/global/global.h"
#include "app/core/localization/locale_cubit.h"
#include "app/core/network/network_cubit.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/process_exit.h"
#include "app/core/platform/system_appearance.h"
#include "app/core/routes/navigation_cubit.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_cubit.h"
#include "app/core/vendor/vendor_cubit.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/slip_box/bloc/slip_box_cubit.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "core/platform/credential_store.h"
#include "core/platform/data_folder.h"
#include "core/platform/platform_services.h"
#include "core/platform/preferences_store.h"
#include "core/utils/errors.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/http_client.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/reposities/card_reposity_impl.h"
#include "data/reposities/notebook_reposity_impl.h"
#include "data/reposities/page_reposity_impl.h"
#include "data/reposities/profile_reposity_impl.h"
#include "data/reposities/story_reposity_impl.h"
#include "data/reposities/sync_reposity_impl.h"
#include "data/reposities/user_reposity_impl.h"
#include "data/reposities/utility_reposity_impl.h"
#include "data/reposities/writing_maraton_reposity_impl.h"
#include "domain/usecases/auth/auto_login_usecase.h"
#include "domain/usecases/auth/check_image_quotas_usecase.h"
#include "domain/usecases/auth/clear_profile_usecase.h"
#include "domain/usecases/auth/delete_account_usecase.h"
#include "domain/usecases/auth/get_profile_usecase.h"
#include "domain/usecases/auth/login_usecase.h"
#include "domain/usecases/auth/logout_usecase.h"
#include "domain/usecases/auth/save_profile_usecase.h"
#include "domain/usecases/slip_box/create_card_usecase.h"
#include "domain/usecases/slip_box/get_card_by_title_usecase.h"
#include "domain/usecases/slip_box/get_temporary_card_usecase.h"
#include "domain/usecases/slip_box/save_temporary_card_usecase.h"
#include "domain/usecases/sync/first_sync_usecase.h"
#include "domain/usecases/sync/schedule_sync_usecase.h"
#include "domain/usecases/sync/stop_schedule_sync_usecase.h"
#include "domain/usecases/utility/check_update_usecase.h"
#include "domain/usecases/utility/download_usecase.h"
#include "domain/usecases/utility/ocr_usecase.h"
#include "domain/usecases/utility/upload_image_qiniu_usecase.h"
#include "domain/usecases/writing/add_page_version_usecase.h"
#include "domain/usecases/writing/clear_restore_page_list_usecase.h"
#include "domain/usecases/writing/create_writing_item_usecase.h"
#include "domain/usecases/writing/delete_writing_item_usecase.h"
#include "domain/usecases/writing/export_notebook_usecase.h"
#include "domain/usecases/writing/export_page_usecase.h"
#include "domain/usecases/writing/export_story_usecase.h"
#include "domain/usecases/writing/fetch_page_usecase.h"
#include "domain/usecases/writing/get_notebook_list_by_user_usecase.h"
#include "domain/usecases/writing/get_page_list_by_parent_usecase.h"
#include "domain/usecases/writing/get_page_list_by_story_usecase.h"
#include "domain/usecases/writing/get_page_version_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_usecase.h"
#include "domain/usecases/writing/get_restore_page_list_usecase.h"
#include "domain/usecases/writing/get_story_list_by_notebook_usecase.h"
#include "domain/usecases/writing/get_writing_item_usecase.h"
#include "domain/usecases/writing/restore_page_usecase.h"
#include "domain/usecases/writing/search_page_usecase.h"
#include "domain/usecases/writing/update_writing_item_usecase.h"
#include "domain/usecases/writing/upload_page_usecase.h"
#include "domain/usecases/writing_marathon/create_writing_marathon_usecase.h"
#include "domain/usecases/writing_marathon/update_writing_marathon_usecase.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QThreadPool>

namespace {

struct BootstrapRecord {
    // Empty until startHolders() has registered its last holder, so a value here also means that
    // the start-up ran to its end.
    std::optional<StartState> startState;
    // Empty until the navigation cubit exists; routeListener() drops what is reported before then.
    std::function<void(const QString &)> navigationHandler;
};

// A function-local static is built on first use, so the static accessors work at any time,
// whatever the order in which other statics are initialised.
BootstrapRecord &bootstrapRecord()
{
    static BootstrapRecord r;
    return r;
}

// Shares ownership of a registered object, where injector.get() gives only a reference. The type
// must already be registered under exactly this T.
template <class T>
std::shared_ptr<T> use()
{
    return injector.shared<T>();
}

// The credential store's service name and the preferences' organisation and application.
QString productName()
{
    return ApplicationInfo::productName();
}

// Needs the object store, API and preferences data sources, registrations 7 to 9. Each repository
// is registered under its interface, which is the type registerUseCases() asks for.
void registerReposities(const std::shared_ptr<FileDialogs> &dialogs)
{
    ObjectStoreDataSource &store = injector.get<ObjectStoreDataSource>();
    ApiDataSource &api = injector.get<ApiDataSource>();
    PreferencesDataSource &preferences = injector.get<PreferencesDataSource>();

    injector.registerSingleton<UserReposity>(std::make_shared<UserReposityImpl>(store, api, preferences));                // 10
    // The dialogs go to the page, story and notebook repositories alike, so exports at all three
    // levels share one object.
    injector.registerSingleton<PageReposity>(std::make_shared<PageReposityImpl>(store, api.page, dialogs));               // 11
    injector.registerSingleton<StoryReposity>(
        std::make_shared<StoryReposityImpl>(injector.get<PageReposity>(), store, dialogs));                                 // 12
    // Pages, stories and notebooks must keep this order: the story repository is built from the
    // page one, and the notebook repository from the story one.
    injector.registerSingleton<NotebookReposity>(
        std::make_shared<NotebookReposityImpl>(store, injector.get<StoryReposity>(), dialogs));                             // 13
    injector.registerSingleton<ProfileReposity>(std::make_shared<ProfileReposityImpl>(preferences));                      // 14
    injector.registerSingleton<SyncReposity>(std::make_shared<SyncReposityImpl>(store, api.sync));                        // 15
    injector.registerSingleton<UtilityReposity>(std::make_shared<UtilityReposityImpl>(api));                              // 16
    injector.registerSingleton<CardReposity>(std::make_shared<CardReposityImpl>(api, preferences));                       // 17
    injector.registerSingleton<WritingMarathonReposity>(std::make_shared<WritingMaratonReposityImpl>(api));               // 18
}

// Runs after registerReposities(), whose nine interfaces it looks up first. Use cases are
// registered under their own class, deduced from the pointer, and that is the type
// registeredUseCases() has to name.
void registerUseCases()
{
    const auto users = use<UserReposity>();
    const auto pages = use<PageReposity>();
    const auto stories = use<StoryReposity>();
    const auto notebooks = use<NotebookReposity>();
    const auto profiles = use<ProfileReposity>();
    const auto sync = use<SyncReposity>();
    const auto utility = use<UtilityReposity>();
    const auto cards = use<CardReposity>();
    const auto marathons = use<WritingMarathonReposity>();

    injector.registerSingleton(std::make_shared<LoginUseCase>(users, profiles));                                   // 19
    injector.registerSingleton(std::make_shared<AutoLoginUseCase>(users));                                         // 20
    injector.registerSingleton(std::make_shared<LogoutUseCase>(profiles, users));                                  // 21
    injector.registerSingleton(std::make_shared<GetProfileUseCase>(profiles, sync));                               // 22
    injector.registerSingleton(std::make_shared<SaveProfileUseCase>(profiles, users));                             // 23
    injector.registerSingleton(std::make_shared<GetNotebookListByUserUseCase>(notebooks));                         // 24
    injector.registerSingleton(std::make_shared<GetStoryListByNotebookUseCase>(stories));                          // 25
    injector.registerSingleton(std::make_shared<GetPageListByStoryUseCase>(pages));                                // 26
    injector.registerSingleton(std::make_shared<CreateWritingItemUseCase>(notebooks, stories, pages));             // 27
    injector.registerSingleton(std::make_shared<GetWritingItemUseCase>(notebooks, stories, pages));                // 28
    injector.registerSingleton(std::make_shared<UpdateWritingItemUseCase>(notebooks, stories, pages));             // 29
    injector.registerSingleton(std::make_shared<DeleteWritingItemUseCase>(notebooks, stories, pages));             // 30
    injector.registerSingleton(std::make_shared<GetRecentPageUseCase>(pages, stories));                            // 31
    injector.registerSingleton(std::make_shared<GetPageListByParentUseCase>(pages));                               // 32
    injector.registerSingleton(std::make_shared<SearchPageUseCase>(pages));                                        // 33
    injector.registerSingleton(std::make_shared<GetRecentPageListUseCase>(pages));                                 // 34
    // The delay, and the scheduler for the next use case, are read from PlatformServices at this
    // moment; a replacement has to be installed before the registrations run.
    injector.registerSingleton(std::make_shared<FirstSyncUseCase>(notebooks, stories, pages, sync, profiles,
                                                                  PlatformServices::delay()));                     // 35
    injector.registerSingleton(std::make_shared<ScheduleSyncUseCase>(sync, notebooks, stories, pages, profiles,
                                                                     PlatformServices::scheduler(),
                                                                     PlatformServices::delay()));                  // 36
    injector.registerSingleton(std::make_shared<StopScheduleSyncUseCase>(sync));                                   // 37
    injector.registerSingleton(std::make_shared<FetchPageUseCase>(pages));                                         // 38
    injector.registerSingleton(std::make_shared<ExportPageUseCase>(pages));                                        // 39
    injector.registerSingleton(std::make_shared<GetPageVersionListUseCase>(pages));                                // 40
    injector.registerSingleton(std::make_shared<DownloadUseCase>(utility));                                        // 41
    injector.registerSingleton(std::make_shared<GetRestorePageListUseCase>(pages));                                // 42
    injector.registerSingleton(std::make_shared<ClearRestorePageListUseCase>(pages));                              // 43
    injector.registerSingleton(std::make_shared<RestorePageUseCase>(pages));                                       // 44
    injector.registerSingleton(std::make_shared<CheckImageQuotasUseCase>(users));                                  // 45
    injector.registerSingleton(std::make_shared<UploadImageQiniuUseCase>(utility));                                // 46
    injector.registerSingleton(std::make_shared<ExportStoryUseCase>(stories));                                     // 47
    injector.registerSingleton(std::make_shared<ExportNotebookUseCase>(notebooks));                                // 48
    injector.registerSingleton(std::make_shared<UploadPageUseCase>(pages));                                        // 49
    injector.registerSingleton(std::make_shared<ClearProfileUseCase>(profiles));                                   // 50
    injector.registerSingleton(std::make_shared<DeleteAccountUseCase>(users));                                     // 51
    injector.registerSingleton(std::make_shared<CreateCardUseCase>(cards));                                        // 52
    injector.registerSingleton(std::make_shared<GetTemporaryCardUseCase>(cards));                                  // 53
    injector.registerSingleton(std::make_shared<SaveTemporaryCardUseCase>(cards));                                 // 54
    injector.registerSingleton(std::make_shared<OCRUseCase>(utility));                                             // 55
    injector.registerSingleton(std::make_shared<GetCardByTitleUseCase>(cards));                                    // 56
    injector.registerSingleton(std::make_shared<CheckUpdateUseCase>(utility));                                     // 57
    injector.registerSingleton(std::make_shared<CreateWritingMarathonUseCase>(marathons));                         // 58
    injector.registerSingleton(std::make_shared<UpdateWritingMarathonUseCase>(marathons));                         // 59
    injector.registerSingleton(std::make_shared<AddPageVersionUseCase>(pages));                                    // 60
}

// Whether the store holds the first-sync marker of the user (a finished log from 0).
bool holdsFirstSyncOf(const ObjectStore &store, const QString &userId)
{
    // The values are bound as ?1 and ?2 and not written into the query. A finished log with
    // lastPulledAt 5000 belongs to a later sync and is not counted, and neither is a log from 0
    // that has another status.
    const qint64 markers = store.syncLogs().count(
        QStringLiteral(R"(WHERE "user" = ?1 AND "lastPulledAt" = 0 AND "status" = ?2)"), {userId, SyncStatus::finished});
    return markers > 0;
}

// The system's font list (fontconfig's configuration and caches) is read on a worker
// while the start-up goes on: the first text drawn would otherwise wait for it on the
// way to the first frame. The database is shared and locked by Qt.
void readFontsInBackground()
{
    // The font database needs a GUI application. Under a plain QCoreApplication, or with none at
    // all, there is nothing to warm up.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // The returned list is dropped; the call is made for its effect of filling the database.
    // Nothing waits for the worker, so text drawn early may still have to wait for Qt's lock.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

// What an exit waits for: the keys typed into the open page stored, then the profile
// saves already queued.
QCoro::Task<void> drainBeforeExit(std::weak_ptr<WritingBloc> openPage, std::weak_ptr<ProfileCubit> profiles)
{
    // Locking keeps the holder alive across the await below. A holder that is already gone has
    // nothing to wait for and is skipped.
    if (const auto writing = openPage.lock()) {
        try {
            // Awaited before the profile is drained. An exception ends up in the log only, so a
            // failed save of the page neither stops the exit nor skips the profile's saves.
            co_await writing->document()->stored(OpenPageDocument::IfUnsaved::goOn);
        } catch (...) {
            Logger::error(QStringLiteral("saving the open page before exit failed"), std::current_exception());
        }
    }
    // Reached whether or not the page could be stored.
    if (const auto cubit = profiles.lock())
        co_await cubit->drain();
}

} // namespace

// Takes the environment by value: the coroutine fills in a missing data path and still reads the
// fields after it has been suspended. An exception here passes through init() to its caller, and
// no holder is built.
QCoro::Task<void> Bootstrap::initializeDependencies(BootstrapEnvironment env)
{
    readFontsInBackground();
    // 1-3: the statics.
    if (env.dataPath.isEmpty())
        env.dataPath = co_await Helper::getDataPath();
    // Set before anything below is constructed, since the credential scope, the cookie jar, the
    // database folder and the preferences file are all derived from it.
    Global::dataPath = env.dataPath;
    Global::appVersion = ApplicationInfo::version();
    Global::applyPlatform();

    // The desktop's credential store is shared by every folder: this one's entries carry its name.
    const std::shared_ptr<CredentialStore> credentials =
        env.credentials ? env.credentials
                        : std::make_shared<ScopedCredentialStore>(std::make_shared<KeychainCredentialStore>(productName()),
                                                                  DataFolder::credentialScope(Global::dataPath));
    // The program's one file-dialog object: the exports' save dialogs and the pickers' open
    // dialogs are the same seam.
    const auto dialogs = env.fileDialogs ? env.fileDialogs : PlatformLayers::get().fileDialogs;

    // 4: the registrations, in their fixed order.
    injector.registerSingleton<VelumarkTheme>(std::make_shared<DefaultTheme>());                                  // 1
    // registerSingleton() hands the shared pointer back, so the jar can be passed to the API data
    // source further down without looking it up. The store and the HTTP client are kept in the
    // same way.
    const auto cookieJar = injector.registerSingleton(
        std::make_shared<PersistentCookieJar>(credentials, Global::dataPath));                                    // 2
    // mkpath() creates missing parents and also succeeds when the folder is already there, so only
    // a real failure throws, before the store is opened.
    const QString databaseFolder = Global::dataPath + QDir::separator() + QStringLiteral("database");
    if (!QDir().mkpath(databaseFolder))
        throw StoreError(QStringLiteral("cannot create the database folder"));
    const auto store = injector.registerSingleton(ObjectStore::open(databaseFolder, productName()));              // 3
    const auto http = injector.registerSingleton(std::make_shared<HttpClient>(env.network));                      // 4
    // A store given by the environment wins; otherwise the preferences are kept in a file whose
    // place follows from the data path, so two data folders do not share them.
    const std::shared_ptr<PreferencesStore> prefs =
        env.preferences ? env.preferences
                        : std::make_shared<SettingsPreferencesStore>(DataFolder::preferencesFile(Global::dataPath));
    // Before anything reads the profile or the cookies.
    const std::function<bool(const QString &)> accountSynchronisedHere = [store](const QString &userId) {
        // Asks the database opened above, so the answer concerns this data folder only: an account
        // synchronised in another folder gives false here. Capturing the shared pointer keeps the
        // store alive for as long as the function is.
        return holdsFirstSyncOf(*store, userId);
    };
    // Awaited to its end before registration 5, so the data sources and holders that use these
    // preferences and credentials are created after the takeover.
    co_await takeOverLegacySignIn(env.legacySignIn, prefs, credentials, env.isDefaultFolder, accountSynchronisedHere);
    injector.registerSingleton<PreferencesStore>(prefs);                                                          // 5
    // Registered before the API data source, because onHttpError() looks for it when a request
    // fails.
    injector.registerSingleton(std::make_shared<ErrorBloc>());                                                    // 6
    // An empty address selects the constructor call without one, which leaves the data source's
    // own default in force; passing the empty string on would replace that default.
    if (env.apiBaseUrl.isEmpty())
        injector.registerSingleton(std::make_shared<ApiDataSource>(http, cookieJar, &Bootstrap::onHttpError));    // 7
    else
        injector.registerSingleton(
            std::make_shared<ApiDataSource>(http, cookieJar, &Bootstrap::onHttpError, env.apiBaseUrl));
    // This and the next registration complete what registerReposities() reads, so both have to
    // stay above it.
    injector.registerSingleton(std::make_shared<ObjectStoreDataSource>(store));                                   // 8
    injector.registerSingleton(std::make_shared<PreferencesDataSource>(prefs, credentials));                      // 9
    registerReposities(dialogs);                                                                                  // 10-18
    // Last, because it looks up the repositories that the line before has registered.
    registerUseCases();                                                                                           // 19-60
}

// Valid only after initializeDependencies() has finished. Collecting the use cases in one struct
// keeps startHolders() from looking them up itself, so it can be run with others.
HolderUseCases Bootstrap::registeredUseCases()
{
    // Designated initialisers must follow the order in which HolderUseCases declares its fields,
    // so a new one goes in at its declared place. The pulled pages and both sync statuses are
    // taken from the same registered instances that do the syncing; another instance would report
    // on work it does not do.
    return HolderUseCases{
        .getProfile = use<GetProfileUseCase>(),
        .saveProfile = use<SaveProfileUseCase>(),
        .checkImageQuotas = use<CheckImageQuotasUseCase>(),
        .logout = use<LogoutUseCase>(),
        .login = use<LoginUseCase>(),
        .autoLogin = use<AutoLoginUseCase>(),
        .deleteAccount = use<DeleteAccountUseCase>(),
        .uploadImageQiniu = use<UploadImageQiniuUseCase>(),
        .ocr = use<OCRUseCase>(),
        .checkUpdate = use<CheckUpdateUseCase>(),
        .getPageListByParent = use<GetPageListByParentUseCase>(),
        .getStoryListByNotebook = use<GetStoryListByNotebookUseCase>(),
        .getPageListByStory = use<GetPageListByStoryUseCase>(),
        .getWritingItem = use<GetWritingItemUseCase>(),
        .deleteWritingItem = use<DeleteWritingItemUseCase>(),
        .createWritingItem = use<CreateWritingItemUseCase>(),
        .updateWritingItem = use<UpdateWritingItemUseCase>(),
        .getNotebookListByUser = use<GetNotebookListByUserUseCase>(),
        .exportPage = use<ExportPageUseCase>(),
        .exportStory = use<ExportStoryUseCase>(),
        .exportNotebook = use<ExportNotebookUseCase>(),
        .getRecentPage = use<GetRecentPageUseCase>(),
        .getRecentPageList = use<GetRecentPageListUseCase>(),
        .fetchPage = use<FetchPageUseCase>(),
        .getPageVersionList = use<GetPageVersionListUseCase>(),
        .restorePage = use<RestorePageUseCase>(),
        .getRestorePageList = use<GetRestorePageListUseCase>(),
        .clearRestorePageList = use<ClearRestorePageListUseCase>(),
        .uploadPage = use<UploadPageUseCase>(),
        .addPageVersion = use<AddPageVersionUseCase>(),
        .pulledPages = use<ScheduleSyncUseCase>()->pulledPages(),
        .scheduleSync = use<ScheduleSyncUseCase>(),
        .stopScheduleSync = use<StopScheduleSyncUseCase>(),
        .firstSync = use<FirstSyncUseCase>(),
        .scheduleSyncStatus = use<ScheduleSyncUseCase>()->status(),
        .firstSyncStatus = use<FirstSyncUseCase>()->status(),
        .createWritingMarathon = use<CreateWritingMarathonUseCase>(),
        .updateWritingMarathon = use<UpdateWritingMarathonUseCase>(),
        .download = use<DownloadUseCase>(),
        .createCard = use<CreateCardUseCase>(),
        .getTemporaryCard = use<GetTemporaryCardUseCase>(),
        .saveTemporaryCard = use<SaveTemporaryCardUseCase>(),
        .getCardByTitle = use<GetCardByTitleUseCase>(),
    };
}

// The two halves run strictly one after the other: the holders need use cases that exist only once
// the first await has returned.
QCoro::Task<StartState> Bootstrap::init(BootstrapEnvironment env)
{
    // 1
    co_await initializeDependencies(std::move(env));
    // The struct is moved into the coroutine's parameter and so lives in its frame for as long as
    // the start-up takes.
    const StartState start = co_await startHolders(registeredUseCases());
    co_return start;
}

// The use cases come by value because the body suspends several times and its lambda refers to
// them. Holders are built early but registered late: until its registration, a holder cannot be
// found through the injector.
QCoro::Task<StartState> Bootstrap::startHolders(HolderUseCases uc)
{
    // Captures the parameter by reference, which holds because the lambda is called only inside
    // this coroutine and not stored. It exists because the bloc may have to be built twice.
    const auto makeAuthenticationBloc = [&uc](std::optional<User> user) {
        return std::make_shared<AuthenticationBloc>(uc.logout, uc.login, uc.autoLogin, uc.deleteAccount,
                                                    std::move(user));
    };

    // 2: the first holders.
    const auto profileCubit = std::make_shared<ProfileCubit>(uc.getProfile, uc.saveProfile, uc.checkImageQuotas);
    // Built without a user, as it is not yet known whether the stored sign-in still counts. It
    // carries out the automatic login and is replaced below if the start turns out to be signed
    // in.
    auto authenticationBloc = makeAuthenticationBloc(std::nullopt);
    // Built here but registered only in step 15, after the writing and page tree blocs.
    const auto syncCubit = std::make_shared<SyncCubit>(uc.scheduleSync, uc.stopScheduleSync, uc.firstSync,
                                                       uc.scheduleSyncStatus, uc.firstSyncStatus);
    const auto fontCubit = std::make_shared<FontCubit>(uc.download);
    const auto networkCubit = std::make_shared<NetworkCubit>();

    // 3
    const Profile profile = co_await profileCubit->getProfile();

    // 4, 5: the start state. The automatic login is awaited before anything else of a
    // signed-in start, and only when the machine is online.
    StartInputs inputs;
    // The whole profile goes in, signed in or not. The inputs filled in only below keep their
    // defaults for a signed-out profile.
    inputs.profile = profile;
    inputs.systemLocaleName = PlatformLayers::get().appearance->localeName();
    inputs.systemDarkMode = Helper::isSystemDarkMode();
    // A signed-out start skips both the connection check and the login, so it does not wait for
    // the network here.
    if (profile.authenticated) {
        inputs.online = co_await Helper::isConnected();
        if (inputs.online) {
            // Uses the first, userless bloc. The start is held up until the answer is known, so no
            // first route is chosen on a guess.
            const DataResponse<bool> login = co_await authenticationBloc->autoLogin();
            inputs.autoLoginSucceeded = login.success;
            // A login without success can mean a refusal or a service that gave no answer. The two
            // are passed on separately, so the decision can tell an invalid sign-in from an
            // outage.
            inputs.autoLoginUnanswered = AutoLoginUseCase::serviceDidNotAnswer(login);
        }
    }
    // Everything the decision depends on has been gathered by now; the lines below only carry it
    // out.
    const StartState start = decideStartState(inputs);
    // Tests the decided state and not the profile's own flag, since the login's outcome lies
    // between the two. The new bloc starts with the user from the profile read in step 3. The
    // first one is simply dropped, as it has not been registered anywhere.
    if (start.authenticated)
        authenticationBloc = makeAuthenticationBloc(profile.user);
    // The stored font is registered only when its file is here: nothing is downloaded
    // at start-up.
    if (fontCubit->checkFont(start.fontKey))
        co_await fontCubit->loadFont(start.fontKey);

    // 6
    injector.registerSingleton(
        std::make_shared<RouterDelegates>(start.firstRoute, &Bootstrap::routeListener, applicationRouteGuards()));

    // 7-10
    injector.registerSingleton(networkCubit);
    // Comes before the locale, side menu and theme cubits, which are handed the injector itself,
    // so a lookup of the profile through it can succeed.
    injector.registerSingleton(profileCubit);
    injector.registerSingleton(std::make_shared<LocaleCubit>(injector, start.locale));
    injector.registerSingleton(std::make_shared<SideMenuCubit>(injector, start.showSideMenu));
    // Uses the theme from registration 1 and the font key decided above, whose file, if it was
    // present, has already been loaded.
    injector.registerSingleton(std::make_shared<ThemeCubit>(use<VelumarkTheme>(), start.theme, start.fontKey, injector));

    // 11
    const auto navigationCubit =
        injector.registerSingleton(std::make_shared<NavigationCubit>(start.firstRoute, uc.getProfile));
    // Weak, because the handler below is kept in the static record until the program ends; a
    // shared pointer in it would keep the cubit alive just as long.
    const std::weak_ptr<NavigationCubit> navigation = navigationCubit;
    // The router delegates already exist and report to routeListener(). From this line on, their
    // reports reach the cubit, which was itself given the first route directly.
    setNavigationHandler([navigation](const QString &location) {
        // Once the cubit is destroyed the handler stays installed, but does nothing.
        if (const auto cubit = navigation.lock())
            cubit->changeNavigation(location);
    });

    // 12
    injector.registerSingleton(authenticationBloc);

    // 13
    const auto writingBloc = std::make_shared<WritingBloc>(
        uc.getRecentPage, uc.getWritingItem, uc.updateWritingItem, uc.getRecentPageList, uc.fetchPage,
        uc.getPageVersionList, uc.exportPage, uc.restorePage, uc.getRestorePageList, uc.clearRestorePageList,
        uc.uploadPage, uc.addPageVersion, uc.pulledPages);
    // The writing bloc precedes the page tree because its document is handed to the tree in the
    // next step.
    injector.registerSingleton(writingBloc);
    // 14: the page tree; a refresh with no page to go by lists the signed-in user's default notebook.
    const std::weak_ptr<ProfileCubit> signedIn = profileCubit;
    // The last argument is a function and not an id: the user is looked up whenever the tree asks,
    // so a sign-in or a change of account after the start is followed.
    auto pageTreeBloc = std::make_shared<PageTreeBloc>(
        uc.getPageListByParent, uc.getStoryListByNotebook, uc.getPageListByStory, uc.getWritingItem,
        uc.deleteWritingItem, uc.createWritingItem, uc.updateWritingItem, uc.getNotebookListByUser, uc.exportPage,
        uc.exportStory, uc.exportNotebook, [signedIn] {
            const auto profile = signedIn.lock();
            // Gives an empty id once the profile cubit is gone.
            return profile ? profile->state().user.id : QString();
        });
    // Connects the tree to the very document that the marathon's text and the exit's save use, so
    // all of them go by one state of the open page. Done before the tree is registered, so nobody
    // can obtain it unconnected.
    pageTreeBloc->setOpenPage(writingBloc->document());
    injector.registerSingleton(pageTreeBloc);
    // 15: SyncCubit, then FontCubit (both built in step 2).
    injector.registerSingleton(syncCubit);
    // The instance that loaded the stored font in step 5; a new one here would lack whatever that
    // load left in it.
    injector.registerSingleton(fontCubit);
    // 16
    injector.registerSingleton(std::make_shared<AudioCubit>(uc.download, PlatformLayers::get().audio));

    // 17
    injector.registerSingleton(std::make_shared<VendorCubit>(uc.uploadImageQiniu, uc.ocr, uc.checkUpdate));

    // 18
    injector.registerSingleton(
        std::make_shared<SlipBoxCubit>(uc.createCard, uc.getTemporaryCard, uc.saveTemporaryCard, uc.getCardByTitle));
    // 19
    // A marathon counts from the open page's text at its start, as the goal strip reads it.
    const std::weak_ptr<WritingBloc> openPage = writingBloc;
    // Gets a function that fetches the text on demand, because the open page and its text change
    // long after this line has run.
    injector.registerSingleton(std::make_shared<WritingMarathonBloc>(
        uc.createWritingMarathon, uc.updateWritingMarathon, [openPage] {
            const auto writing = openPage.lock();
            // With the writing bloc gone there is no text to count, so the answer is an empty
            // string.
            return writing ? writing->document()->text() : QString();
        }));

    const std::weak_ptr<ProfileCubit> profiles = profileCubit;
    // The lambda is not a coroutine itself; it passes copies of its weak pointers to
    // drainBeforeExit(), whose frame then owns them. Were the lambda the coroutine, its captures
    // would have to outlive each suspension. Weak pointers also keep the exit hook from prolonging
    // the holders' lives.
    PlatformLayers::get().processExit->setDrain([openPage, profiles]() -> QCoro::Task<void> {
        return drainBeforeExit(openPage, profiles);
    });

    // Written after the last registration. If a step above throws, the record is not touched and
    // startState() does not report a start that was never completed.
    bootstrapRecord().startState = start;
    co_return start;
}

// Passed to the API data source as its failure callback. It has no object of its own, so it looks
// the error bloc up at each call.
void Bootstrap::onHttpError(FailurePtr failure)
{
    // Without a registered error bloc the failure is dropped silently. Exceptions from the lookup
    // or the event end here as well and do not reach the request that is being reported.
    try {
        if (injector.isRegistered<ErrorBloc>())
            injector.get<ErrorBloc>().add(HttpErrored{std::move(failure)});
    } catch (...) {
        // The HTTP layer must never fail because a report could not be recorded.
    }
}

// The router's callback, fixed when the delegates are built. It goes through the record, so the
// handler can be set or exchanged later without touching the router.
void Bootstrap::routeListener(const std::optional<QString> &location)
{
    // The handler is called in place through this reference, so it must not replace itself with
    // setNavigationHandler() while it runs.
    const auto &handler = bootstrapRecord().navigationHandler;
    // A report without a location is passed on as an empty string, so the handler has just one
    // type to deal with.
    if (handler)
        handler(location.value_or(QString()));
}

// There is one handler at a time: a new one replaces the old, and an empty function turns the
// forwarding off.
void Bootstrap::setNavigationHandler(std::function<void(const QString &)> handler)
{
    bootstrapRecord().navigationHandler = std::move(handler);
}

// Refers to the record itself and not to a copy, so a reference taken early shows the value once
// the start-up has finished. Callers must check for a value before that.
const std::optional<StartState> &Bootstrap::startState()
{
    return bootstrapRecord().startState;
}
