#pragma once

#include "app/app/legacy_sign_in.h"
#include "app/app/start_state.h"
#include "core/platform/event_stream.h"
#include "domain/core/failure.h"
#include "domain/core/usecase.h"
#include "domain/entities/card.h"
#include "domain/entities/image_quota.h"
#include "domain/entities/page_version.h"
#include "domain/entities/sync_records.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CredentialStore;
class FileDialogs;
class PreferencesStore;
class QNetworkAccessManager;

// What start-up takes from outside. Every member left empty is the system's: the data
// folder (DataFolder::chosen), the folder's own entries in the desktop's credential
// store and its preferences file, the program's own network manager, the configured
// service address, the installed platform layers' file dialogs. Tests fill them with fakes.
struct BootstrapEnvironment {
    QString dataPath;
    // The credential entries and the preferences of this data folder.
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<PreferencesStore> preferences;
    QNetworkAccessManager *network = nullptr;
    QString apiBaseUrl;
    std::shared_ptr<FileDialogs> fileDialogs;
    // The sign-in an earlier version kept outside any folder, taken over at the first
    // start (see takeOverLegacySignIn); empty: there is none to take over.
    LegacySignIn legacySignIn;
    // Whether dataPath is the default folder (DataFolder::isDefault).
    bool isDefaultFolder = false;
};

// The use cases the holders of start-up are built from (the registered ones, or a
// test's scripted fakes). Later holders add theirs here.
struct HolderUseCases {
    std::shared_ptr<UseCase<Profile, NoParams>> getProfile;
    std::shared_ptr<UseCase<void, ProfileParams>> saveProfile;
    std::shared_ptr<UseCase<ImageQuota, QString>> checkImageQuotas;
    std::shared_ptr<UseCase<bool, NoParams>> logout;
    std::shared_ptr<UseCase<User, LoginParams>> login;
    std::shared_ptr<UseCase<bool, NoParams>> autoLogin;
    std::shared_ptr<UseCase<bool, DeleteAccountParams>> deleteAccount;
    std::shared_ptr<UseCase<QString, UploadParams>> uploadImageQiniu;
    std::shared_ptr<UseCase<QString, OCRParams>> ocr;
    std::shared_ptr<UseCase<DynamicValue, NoParams>> checkUpdate;
    // PageTreeBloc, in its order.
    std::shared_ptr<UseCase<QList<Page>, PageListParams>> getPageListByParent;
    std::shared_ptr<UseCase<QList<Story>, StoryListParams>> getStoryListByNotebook;
    std::shared_ptr<UseCase<QList<Page>, PageListParams>> getPageListByStory;
    std::shared_ptr<UseCase<WritingItem, WritingItemParams>> getWritingItem;
    std::shared_ptr<UseCase<bool, WritingItemParams>> deleteWritingItem;
    std::shared_ptr<UseCase<WritingItem, WritingItemParams>> createWritingItem;
    std::shared_ptr<UseCase<bool, WritingItemParams>> updateWritingItem;
    std::shared_ptr<UseCase<QList<Notebook>, QString>> getNotebookListByUser;
    std::shared_ptr<UseCase<bool, ExportParams>> exportPage;
    std::shared_ptr<UseCase<bool, ExportParams>> exportStory;
    std::shared_ptr<UseCase<bool, ExportParams>> exportNotebook;
    // WritingBloc, in its order, with getWritingItem, updateWritingItem and exportPage above.
    std::shared_ptr<UseCase<Page, WritingItemParams>> getRecentPage;
    std::shared_ptr<UseCase<QList<Page>, QString>> getRecentPageList;
    std::shared_ptr<UseCase<Page, QString>> fetchPage;
    std::shared_ptr<UseCase<QList<PageVersion>, QString>> getPageVersionList;
    std::shared_ptr<UseCase<bool, QString>> restorePage;
    std::shared_ptr<UseCase<DataListResult<Page>, PageListParams>> getRestorePageList;
    std::shared_ptr<UseCase<bool, QString>> clearRestorePageList;
    std::shared_ptr<UseCase<bool, QString>> uploadPage;
    // ... and how it follows the pages a pull changed.
    std::shared_ptr<UseCase<bool, Page>> addPageVersion;
    std::optional<EventStream<PulledPage>> pulledPages;
    // SyncCubit, in its order, with the two engines' status streams.
    std::shared_ptr<UseCase<SyncTask, SyncParams>> scheduleSync;
    std::shared_ptr<UseCase<void, SyncParams>> stopScheduleSync;
    std::shared_ptr<UseCase<void, SyncParams>> firstSync;
    std::optional<EventStream<SyncEvent>> scheduleSyncStatus;
    std::optional<EventStream<SyncEvent>> firstSyncStatus;
    // WritingMarathonBloc, in its order.
    std::shared_ptr<UseCase<WritingMarathon, WritingMarathonParams>> createWritingMarathon;
    std::shared_ptr<UseCase<WritingMarathon, WritingMarathonParams>> updateWritingMarathon;
    // FontCubit and AudioCubit.
    std::shared_ptr<UseCase<DynamicValue, DownloadParams>> download;
    // SlipBoxCubit, in its order.
    std::shared_ptr<UseCase<Card, CardParams>> createCard;
    std::shared_ptr<UseCase<Card, QString>> getTemporaryCard;
    std::shared_ptr<UseCase<void, Card>> saveTemporaryCard;
    std::shared_ptr<UseCase<Card, CardParams>> getCardByTitle;
};

// Start-up: the statics of Global, every registration in its fixed order, the
// holders, and the start state. No step catches its own errors: an error ends start-up
// and goes to whoever awaited it (main reports it and exits).
class Bootstrap {
public:
    Bootstrap() = delete;

    // Resolves the statics and registers the services (the registrations 1 to 60).
    static QCoro::Task<void> initializeDependencies(BootstrapEnvironment environment = {});
    // initializeDependencies, then the holders and the start state.
    static QCoro::Task<StartState> init(BootstrapEnvironment environment = {});
    // The holders and the start state (init's steps 2 to 19), built from the given use
    // cases and the registered VelumarkTheme.
    static QCoro::Task<StartState> startHolders(HolderUseCases useCases);
    // The registered use cases the holders are built from.
    static HolderUseCases registeredUseCases();

    // The HTTP layer's error callback: the failure goes to ErrorBloc as HttpErrored.
    // Never throws.
    static void onHttpError(FailurePtr failure);

    // The router's route listener: the new location ("" when the route carries none)
    // goes to the navigation holder.
    static void routeListener(const std::optional<QString> &location);
    // Where routeListener delivers; the routes set it to NavigationCubit::changeNavigation.
    static void setNavigationHandler(std::function<void(const QString &location)> handler);

    // The start state the last init() decided.
    static const std::optional<StartState> &startState();
};
