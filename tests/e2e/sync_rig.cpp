/*
 * Builds a whole sync client on a temporary folder and drives it step by step for the end-to-end
 * tests. The statuses of the first and the scheduled synchronisation go into one list, events_; a
 * wait notes the list's length before it sets something off and then looks only at what was added.
 * Progress is judged from that list together with the user's current log in the store. signIn()
 * has to come first, since the synchronisation, the log lookups and new items all use the user id
 * it keeps.
 */
#include "e2e/sync_rig.h"

#include "core/platform/delay.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/http_client.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/datasources/remote/sync_client.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/reposities/notebook_reposity_impl.h"
#include "data/reposities/page_reposity_impl.h"
#include "data/reposities/profile_reposity_impl.h"
#include "data/reposities/story_reposity_impl.h"
#include "data/reposities/sync_reposity_impl.h"
#include "data/reposities/user_reposity_impl.h"
#include "data/remote/socket/sync_server_control.h"
#include "domain/usecases/auth/login_usecase.h"
#include "domain/usecases/sync/first_sync_usecase.h"
#include "domain/usecases/sync/schedule_sync_usecase.h"
#include "domain/usecases/sync/stop_schedule_sync_usecase.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "fakes/manual_scheduler.h"
#include "support/async.h"

namespace {

const QString kSchemaVersion = QStringLiteral("1.0.0");

// True from the sent pull until the push is answered. readyToPull, finished and error are resting
// states, in which no answer is awaited.
bool isInFlight(SyncStatus status)
{
    return status == SyncStatus::pulling || status == SyncStatus::readyToPush || status == SyncStatus::pushing;
}

} // namespace

SyncRig::SyncRig(QString name, QString baseUrl) : name_(std::move(name)), baseUrl_(std::move(baseUrl))
{
    // QTemporaryDir deletes the folder when it is destroyed; folder_ is declared before store_, so
    // the store is gone by then.
    folderPath_ = folder_.path();
    credentials_ = std::make_shared<FakeCredentialStore>();
    prefs_ = std::make_shared<FakePreferencesStore>();
    preferences_ = std::make_unique<PreferencesDataSource>(prefs_, credentials_);
    cookieJar_ = std::make_shared<PersistentCookieJar>(credentials_, folderPath_);
    http_ = std::make_shared<HttpClient>();
    api_ = std::make_unique<ApiDataSource>(http_, cookieJar_, [this](FailurePtr) { ++httpFailures_; }, baseUrl_);
    // Reconnect quickly after a dropped connection, as tests do not wait for seconds.
    SocketIoOptions socketOptions;
    socketOptions.reconnectionDelay = std::chrono::milliseconds(100);
    socketOptions.reconnectionDelayMax = std::chrono::milliseconds(300);
    api_->sync->setSocketOptions(socketOptions);

    store_ = std::make_unique<ObjectStoreDataSource>(
        ObjectStore::open(folderPath_ + QStringLiteral("/data/database"), name_));
    const auto dialogs = std::make_shared<FakeFileDialogs>();
    // Built from the inside out: the stories take the pages by reference and the notebooks take
    // the stories, so each must exist before the next.
    pages_ = std::make_shared<PageReposityImpl>(*store_, api_->page, dialogs);
    stories_ = std::make_shared<StoryReposityImpl>(*pages_, *store_, dialogs);
    notebooks_ = std::make_shared<NotebookReposityImpl>(*store_, *stories_, dialogs);
    sync_ = std::make_shared<SyncReposityImpl>(*store_, api_->sync);
    profile_ = std::make_shared<ProfileReposityImpl>(*preferences_);
    users_ = std::make_shared<UserReposityImpl>(*store_, *api_, *preferences_);

    scheduler_ = std::make_unique<ManualScheduler>();
    delay_ = std::make_unique<TimerDelay>();
    schedule_ = std::make_unique<ScheduleSyncUseCase>(sync_, notebooks_, stories_, pages_, profile_, *scheduler_,
                                                      *delay_);
    firstSync_ = std::make_unique<FirstSyncUseCase>(notebooks_, stories_, pages_, sync_, profile_, *delay_);
    stop_ = std::make_unique<StopScheduleSyncUseCase>(sync_);

    // Both streams start with readyToPull; only what the engine reports is kept.
    const auto record = [this](const SyncEvent &event) { events_.append(event.status); };
    scheduleEvents_ = schedule_->status().listen(record);
    firstSyncEvents_ = firstSync_->status().listen(record);
    // The opening events arrive through the event loop, one per stream. Clearing before both are
    // in would let a late readyToPull slip into a test's counts.
    waitUntil([this] { return events_.size() >= 2; }, 1000);
    events_.clear();
}

// The order matters: stop the schedule, let pauses run out (with 300 ms steps, 2 * 300 + 100 = 700
// ms), cancel the subscriptions, then drop the use cases.
SyncRig::~SyncRig()
{
    if (task_)
        stopSchedule();
    // A cycle may still be in one of its 300 ms pauses; it must not resume into a
    // use case that is gone.
    runFor(int(2 * ScheduleSyncUseCase::stepPause.count() + 100));
    // The listeners append to events_ through this, so they are cancelled while both the streams
    // and the list still exist.
    scheduleEvents_->cancel();
    firstSyncEvents_->cancel();
    // The use cases refer to the repositories, the repositories to the store.
    schedule_.reset();
    firstSync_.reset();
    stop_.reset();
}

// userId_ changes only on success; a refused sign-in leaves the earlier user in place.
bool SyncRig::signIn(const QString &account, const QString &password)
{
    LoginUseCase login(users_, profile_);
    const auto answer = awaitTask(login.call(LoginParams{.account = account, .password = password}));
    if (!answer.success || !answer.data)
        return false;
    userId_ = answer.data->id;
    return true;
}

SyncStatus SyncRig::firstSync(bool fullData, int timeoutMs)
{
    // Taken before the call, so statuses reported during it count while those of an earlier run do
    // not: with 5 events recorded, the search starts at index 5.
    const qsizetype from = events_.size();
    const auto answer = awaitTask(firstSync_->call(SyncParams{
        .userId = userId_, .schemaVersion = kSchemaVersion, .isFullData = fullData}));
    if (!answer.success)
        return SyncStatus::error;
    // Stays the answer when the time runs out, which is how a caller tells a timeout from an
    // error.
    SyncStatus last = SyncStatus::pulling;
    waitUntil(
        [&] {
            for (qsizetype i = from; i < events_.size(); ++i) {
                if (events_[i] == SyncStatus::firstSyncFinished || events_[i] == SyncStatus::error) {
                    last = events_[i];
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return last;
}

bool SyncRig::startSchedule(int timeoutMs)
{
    // Both are read before the call because the call itself runs a tick, which may already move
    // the log and report events.
    const qsizetype from = events_.size();
    const std::optional<SyncLog> before = currentLog();
    const auto answer = awaitTask(schedule_->call(SyncParams{.userId = userId_, .schemaVersion = kSchemaVersion}));
    if (!answer.success || !answer.data)
        return false;
    // Kept because stopping needs the scheduled task and the socket that this call handed out.
    task_ = *answer.data;
    // The call's own tick: a log ready to pull is pulled at once.
    if (before && before->status == SyncStatus::readyToPull)
        return waitForCycleEnd(from, timeoutMs);
    return true;
}

// Does nothing without a running task, so a test may stop the schedule itself and the destructor
// will not stop it twice.
void SyncRig::stopSchedule()
{
    if (!task_)
        return;
    awaitTask(stop_->call(SyncParams{.userId = userId_, .scheduledTask = task_->scheduledTask, .socket = task_->socket}));
    task_.reset();
}

void SyncRig::tick()
{
    scheduler_->fire();
}

// Needs both signs of the end: a finished or error event since fromEvent, and a log no longer in
// flight. The event alone could be seen while the log still says pushing, and the next tick would
// then meet a half-done cycle. A missing log counts as at rest.
bool SyncRig::waitForCycleEnd(qsizetype fromEvent, int timeoutMs)
{
    return waitUntil(
        [&] {
            bool over = false;
            for (qsizetype i = fromEvent; i < events_.size(); ++i)
                over = over || events_[i] == SyncStatus::finished || events_[i] == SyncStatus::error;
            if (!over)
                return false;
            const auto log = currentLog();
            return !log || !isInFlight(log->status);
        },
        timeoutMs);
}

bool SyncRig::cycle(int timeoutMs)
{
    const qsizetype from = events_.size();
    // The status before the tick decides what the tick does: only a log that is readyToPull sends
    // a pull worth waiting for.
    const std::optional<SyncLog> before = currentLog();
    tick();
    if (!before || before->status != SyncStatus::readyToPull)
        return true; // a rotation, a reset or a retry count: all done within the tick
    const auto after = currentLog();
    if (!after || !isInFlight(after->status))
        return true; // offline, or the pull failed at once
    return waitForCycleEnd(from, timeoutMs);
}

// Two cycles are enough from a finished log: the first tick rotates it to readyToPull, the second
// pulls, pushes and leaves it finished. A cycle that ends in error or finds the client offline
// does not stop the loop, but it does not count as a round either.
bool SyncRig::syncRound(int cycles, int timeoutMs)
{
    for (int i = 0; i < cycles; ++i) {
        const std::optional<SyncLog> before = currentLog();
        if (!cycle(timeoutMs))
            return false;
        const auto after = currentLog();
        // The status before is checked too, so a log merely left finished by an earlier round is
        // not taken for a new pull.
        if (before && before->status == SyncStatus::readyToPull && after && after->status == SyncStatus::finished)
            return true;
    }
    return false;
}

std::optional<SyncLog> SyncRig::currentLog() const
{
    return awaitTask(sync_->getLastByUser(userId_)).data;
}

QList<SyncLog> SyncRig::logs() const
{
    return awaitTask(sync_->getListByUser(userId_)).data.value_or(QList<SyncLog>());
}

// Counts over both streams since construction; for one phase alone, take the difference of two
// counts.
qsizetype SyncRig::countOf(SyncStatus status) const
{
    return std::count(events_.cbegin(), events_.cend(), status);
}

Notebook SyncRig::addNotebook(const QString &title)
{
    Notebook notebook{.author = User{.id = userId_}, .title = title};
    // Returns the reposity's answer rather than the local value, as callers need the id in it. The
    // creation must have succeeded, since the answer is dereferenced directly.
    return *awaitTask(notebooks_->create(notebook)).data;
}

Story SyncRig::addStory(const QString &title, const QString &notebookId)
{
    Story story{.title = title, .author = User{.id = userId_}};
    // An empty id leaves the notebook unset. Otherwise a placeholder made from the id alone links
    // the story, without loading the notebook.
    if (!notebookId.isEmpty())
        story.notebook = NotebookModel::placeholder(notebookId);
    return *awaitTask(stories_->create(story)).data;
}

Page SyncRig::addPage(const QString &storyId, const QString &title, const QString &content, PageType type,
                      const QString &parentId)
{
    Page page{.title = title, .type = type, .author = User{.id = userId_}, .story = StoryModel::placeholder(storyId),
              .content = content};
    if (!parentId.isEmpty())
        page.parent = PageModel::placeholder(parentId);
    return *awaitTask(pages_->create(page)).data;
}

bool SyncRig::editPage(const QString &pageId, const QString &title, const QString &content)
{
    // Starts from the stored page so that its story, parent and other fields survive the update;
    // an unknown id answers false.
    std::optional<Page> stored = page(pageId);
    if (!stored)
        return false;
    stored->title = title;
    stored->content = content;
    // Set by hand, as the reposity is called directly here; the status marks the edit as still to
    // be pushed.
    stored->syncStatus = SyncItemStatus::updated;
    return awaitTask(pages_->update(*stored, PageReposity::defaultSnapshotInterval)).success;
}

bool SyncRig::trashPage(const QString &pageId)
{
    // The flag asks for the soft delete, which keeps the page in the store for restorePage().
    return awaitTask(pages_->delete_(pageId, true)).success;
}

bool SyncRig::restorePage(const QString &pageId)
{
    return awaitTask(pages_->restore(pageId)).success;
}

bool SyncRig::deleteStory(const QString &storyId)
{
    return awaitTask(stories_->delete_(storyId, true)).success;
}

std::optional<Page> SyncRig::page(const QString &id) const
{
    return awaitTask(pages_->get(id)).data;
}

std::optional<Story> SyncRig::story(const QString &id) const
{
    return awaitTask(stories_->get(id)).data;
}

std::optional<Notebook> SyncRig::notebook(const QString &id) const
{
    return awaitTask(notebooks_->get(id)).data;
}

QList<Page> SyncRig::allPages() const
{
    // Reads the store directly and filters by author only, so pages in the recycle bin are
    // included; store_id gives a stable order.
    return store_->pages().findAll(QStringLiteral(R"(WHERE "author" = ?1 ORDER BY "store_id")"), {userId_});
}

qsizetype SyncRig::countPages(SyncItemStatus status) const
{
    // The values bind by position: ?1 is the user, ?2 the sync status. Binned pages count here as
    // well.
    return store_->pages().count(QStringLiteral(R"(WHERE "author" = ?1 AND "syncStatus" = ?2)"), {userId_, status});
}
