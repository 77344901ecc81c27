#pragma once

#include "domain/core/enums.h"
#include "domain/entities/sync_log.h"
#include "domain/entities/sync_records.h"
#include "domain/entities/writing_item.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

class ApiDataSource;
class FakeCredentialStore;
class FakePreferencesStore;
class FirstSyncUseCase;
class HttpClient;
class ManualScheduler;
class NotebookReposityImpl;
class ObjectStoreDataSource;
class PageReposityImpl;
class PersistentCookieJar;
class PreferencesDataSource;
class ProfileReposityImpl;
class ScheduleSyncUseCase;
class StopScheduleSyncUseCase;
class StoryReposityImpl;
class SyncReposityImpl;
class TimerDelay;
class UserReposityImpl;
class StreamSubscription;

// One complete client of the sync service, as start-up builds it: its own data
// folder and object store, the real repositories, the REST data source with its
// HTTP chain and cookie jar, the socket.io sync client, and the first, scheduled and
// stopping synchronisation. The ticks of the schedule are fired by hand (a cycle is
// one tick run to completion); the 300 ms pauses of the cycle are real.
//
// Several rigs live in one process: the store refuses only a second open of the
// same store name, and each rig opens its own name in its own folder. The platform's
// connectivity and the build settings (service address, signing key) are
// process-wide: the caller sets them (BuildConfig::current()).
class SyncRig {
public:
    // name: the store's name, unique among the rigs of the process.
    SyncRig(QString name, QString baseUrl);
    ~SyncRig();
    SyncRig(const SyncRig &) = delete;
    SyncRig &operator=(const SyncRig &) = delete;

    // Signs in through the REST login, as the sign-in screen does: the profile holds
    // the user and the "accessToken" cookie the service set. Answers success.
    bool signIn(const QString &account, const QString &password);
    const QString &userId() const { return userId_; }

    // The first synchronisation, waited for; answers the last status it reported
    // (firstSyncFinished, error, or pulling when the time ran out).
    SyncStatus firstSync(bool fullData, int timeoutMs = 15000);

    // Starts the scheduled synchronisation (its call runs one tick at once, which is
    // waited for like cycle()). Answers the call's success.
    bool startSchedule(int timeoutMs = 10000);
    // Stops it as the sync state holder does at sign-out.
    void stopSchedule();

    // Fires one tick and, when the tick sent a pull, waits until that cycle is over
    // (the log finished or in error, and the finished event announced). Answers false
    // when the time ran out with the cycle still going.
    bool cycle(int timeoutMs = 10000);
    // Cycles until the log is finished after a pull, at most `cycles` ticks.
    bool syncRound(int cycles = 2, int timeoutMs = 10000);
    // One tick, without waiting for what it sets off.
    void tick();

    std::optional<SyncLog> currentLog() const;
    QList<SyncLog> logs() const;
    // Every status of both use cases' streams, in the order delivered.
    const QList<SyncStatus> &events() const { return events_; }
    qsizetype countOf(SyncStatus status) const;
    // Failures reported to the HTTP error callback.
    qsizetype httpFailures() const { return httpFailures_; }

    // ---- the writing tree, as the writing screen changes it -------------------------
    Notebook addNotebook(const QString &title);
    // notebookId "" : the default notebook.
    Story addStory(const QString &title, const QString &notebookId = {});
    Page addPage(const QString &storyId, const QString &title, const QString &content,
                 PageType type = PageType::page, const QString &parentId = {});
    // Saves new title and content as the editor does (the state holder marks it updated).
    bool editPage(const QString &pageId, const QString &title, const QString &content);
    // To the recycle bin (soft delete) and back.
    bool trashPage(const QString &pageId);
    bool restorePage(const QString &pageId);
    bool deleteStory(const QString &storyId);

    std::optional<Page> page(const QString &id) const;
    std::optional<Story> story(const QString &id) const;
    std::optional<Notebook> notebook(const QString &id) const;
    QList<Page> allPages() const;
    // The items of the user in each sync status.
    qsizetype countPages(SyncItemStatus status) const;

    PageReposityImpl &pages() const { return *pages_; }
    StoryReposityImpl &stories() const { return *stories_; }
    NotebookReposityImpl &notebooks() const { return *notebooks_; }
    SyncReposityImpl &syncReposity() const { return *sync_; }
    ApiDataSource &api() const { return *api_; }
    ObjectStoreDataSource &store() const { return *store_; }
    ScheduleSyncUseCase &schedule() const { return *schedule_; }
    const QString &folder() const { return folderPath_; }

private:
    bool waitForCycleEnd(qsizetype fromEvent, int timeoutMs);

    QString name_;
    QString baseUrl_;
    QTemporaryDir folder_;
    QString folderPath_;
    QString userId_;
    QList<SyncStatus> events_;
    qsizetype httpFailures_ = 0;
    std::optional<SyncTask> task_;

    std::shared_ptr<FakeCredentialStore> credentials_;
    std::shared_ptr<FakePreferencesStore> prefs_;
    std::unique_ptr<PreferencesDataSource> preferences_;
    std::shared_ptr<PersistentCookieJar> cookieJar_;
    std::shared_ptr<HttpClient> http_;
    std::unique_ptr<ApiDataSource> api_;
    std::unique_ptr<ObjectStoreDataSource> store_;
    std::shared_ptr<PageReposityImpl> pages_;
    std::shared_ptr<StoryReposityImpl> stories_;
    std::shared_ptr<NotebookReposityImpl> notebooks_;
    std::shared_ptr<SyncReposityImpl> sync_;
    std::shared_ptr<ProfileReposityImpl> profile_;
    std::shared_ptr<UserReposityImpl> users_;
    std::unique_ptr<ManualScheduler> scheduler_;
    std::unique_ptr<TimerDelay> delay_;
    std::unique_ptr<ScheduleSyncUseCase> schedule_;
    std::unique_ptr<FirstSyncUseCase> firstSync_;
    std::unique_ptr<StopScheduleSyncUseCase> stop_;
    std::shared_ptr<StreamSubscription> scheduleEvents_;
    std::shared_ptr<StreamSubscription> firstSyncEvents_;
};
