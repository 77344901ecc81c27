#include "domain/usecases/sync/schedule_sync_usecase.h"

#include "core/platform/delay.h"
#include "core/platform/scheduler.h"
#include "core/utils/helper.h"
#include "domain/usecases/sync/sync_items.h"
#include "domain/usecases/sync/sync_messages.h"
#include "domain/usecases/sync/sync_support.h"

#include <type_traits>

using namespace sync_messages;
using sync_items::withSyncStatus;

namespace {
const QString kNotebooks = QStringLiteral("notebooks");
const QString kStories = QStringLiteral("stories");
const QString kPages = QStringLiteral("pages");

template <class T>
QHash<QString, sync_items::PushedState> pushedStates(const SyncChange<T> &change)
{
    QHash<QString, sync_items::PushedState> out;
    out.reserve(change.created.size() + change.updated.size());
    // The ids are copied, not shared: a shared id would keep a small block of every
    // page's memory in use, scattered among the texts the push lets go, so that memory
    // could neither be reused for the next large buffers nor handed back.
    for (const QList<T> *list : {&change.created, &change.updated})
        for (const T &item : *list)
            out.insert(QString(item.id.constData(), item.id.size()), sync_items::pushedState(item));
    return out;
}

// One more for its own life.
class Counted {
public:
    explicit Counted(int &count) : count_(count) { ++count_; }
    ~Counted() { --count_; }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

private:
    int &count_;
};
} // namespace

ScheduleSyncUseCase::ScheduleSyncUseCase(std::shared_ptr<SyncReposity> syncReposity,
                                         std::shared_ptr<NotebookReposity> notebookReposity,
                                         std::shared_ptr<StoryReposity> storyReposity,
                                         std::shared_ptr<PageReposity> pageReposity,
                                         std::shared_ptr<ProfileReposity> profileReposity, Scheduler &scheduler,
                                         Delay &delay)
    : syncReposity_(std::move(syncReposity)),
      notebookReposity_(std::move(notebookReposity)),
      storyReposity_(std::move(storyReposity)),
      pageReposity_(std::move(pageReposity)),
      profileReposity_(std::move(profileReposity)),
      scheduler_(scheduler),
      delay_(delay)
{
}

ScheduleSyncUseCase::~ScheduleSyncUseCase()
{
    // The schedule's job refers to this object.
    cancelSchedule();
}

EventStream<SyncEvent> ScheduleSyncUseCase::status() const
{
    return events_.stream().startWith(SyncEvent{.status = SyncStatus::readyToPull});
}

void ScheduleSyncUseCase::emitStatus(SyncStatus status, FailurePtr failure)
{
    events_.add(SyncEvent{.status = status, .failure = std::move(failure)});
}

void ScheduleSyncUseCase::cancelSchedule()
{
    if (scheduledTask_)
        scheduledTask_->cancel();
}

QCoro::Task<DataResponse<SyncTask>> ScheduleSyncUseCase::call(SyncParams params)
{
    if (params.userId.isEmpty())
        co_return DataResponse<SyncTask>::fail(makeFailure({.message = QStringLiteral("用户校验失败")}));

    const auto startLog = co_await currentLog(params.userId);
    if (!startLog) {
        const auto profile = co_await profileReposity_->getProfile();
        if (profile.success && profile.data) {
            const Profile unsynced = profile.data->copyWith([](Profile &p) { p.hasFirstSynced = false; });
            co_await profileReposity_->saveProfile(unsynced);
        }
        emitStatus(SyncStatus::firstSyncRequired);
        co_return DataResponse<SyncTask>::fail(makeFailure({.message = QStringLiteral("未完成初始化")}));
    }

    if (socket_) {
        socket_->destroy();
        socket_.reset();
    }
    // The answers of a cycle sent on the old socket can no longer arrive.
    cycleOfThisRun_.clear();

    const std::weak_ptr<int> alive = lifetime_;
    SyncReposity::MessageHandler onPulled = [this, alive, params](const QJsonValue &message) {
        if (!alive.expired())
            _onPulled(params, message);
    };
    SyncReposity::MessageHandler onPushed = [this, alive, params](const QJsonValue &message) {
        if (!alive.expired())
            _onPushed(params, message);
    };
    const auto connected = co_await syncReposity_->connect(onPulled, params.userId, onPushed);
    if (!connected.success || !connected.data || !*connected.data) {
        emitStatus(SyncStatus::error);
        co_return DataResponse<SyncTask>::fail(makeFailure({.message = QStringLiteral("connect fail")}));
    }
    socket_ = *connected.data;
    sync_support::listenToConnection(*socket_, [this, alive] {
        if (!alive.expired())
            emitStatus(SyncStatus::error);
    });

    cancelSchedule();
    scheduledTask_.reset();
    if (params.syncType == SyncType::auto_) {
        scheduledTask_ = scheduler_.schedule(expression, [this, alive, params]() -> QCoro::Task<void> {
            return alive.expired() ? sync_support::nothing() : _scheduledJob(params);
        });
    }

    sync_support::runDetached(_scheduledJob(params), QStringLiteral("sync tick failed"));
    co_return DataResponse<SyncTask>::ok(SyncTask{.socket = socket_, .scheduledTask = scheduledTask_});
}

QCoro::Task<std::optional<SyncLog>> ScheduleSyncUseCase::currentLog(const QString &userId)
{
    const auto answer = co_await syncReposity_->getLastByUser(userId);
    if (!answer.success)
        co_return std::nullopt;
    co_return answer.data;
}

QCoro::Task<void> ScheduleSyncUseCase::updateStatus(SyncLog log, SyncStatus status)
{
    co_await syncReposity_->update(log.copyWith([status](SyncLog &l) { l.status = status; }));
}

QCoro::Task<void> ScheduleSyncUseCase::reportStepError(std::optional<SyncLog> log, QString message,
                                                       std::exception_ptr error)
{
    if (log) {
        co_await syncReposity_->update(log->copyWith([&](SyncLog &l) {
            l.status = SyncStatus::error;
            l.message = message;
        }));
    }
    emitStatus(SyncStatus::error, makeFailure({.error = error}));
}

QCoro::Task<void> ScheduleSyncUseCase::_scheduledJob(SyncParams params)
{
    const bool online = co_await Helper::isConnected();
    if (!online) {
        emitStatus(SyncStatus::disconnected);
        co_return;
    }
    const auto found = co_await currentLog(params.userId);
    if (!found) {
        emitStatus(SyncStatus::error);
        cancelSchedule();
        co_return;
    }
    const SyncLog log = *found;

    switch (log.status) {
    case SyncStatus::finished: {
        // A finished log is replaced by the next one. A timestamp of 0 means no answer
        // was recorded: the log's own starting point is passed on, so that the new log
        // stays the current one (a log from 0 would be taken for the first-sync marker).
        const qint64 from = log.timestamp && *log.timestamp > 0 ? *log.timestamp : log.lastPulledAt;
        // Built before the co_await: GCC 12 mishandles braced temporaries inside one.
        const SyncLog next{
            .status = SyncStatus::readyToPull,
            .id = QString(),
            .user = sync_support::owner(params.userId),
            .message = QString(),
            .currentSchemaVersion = params.schemaVersion,
            .lastSyncedSchemaVersion = log.currentSchemaVersion,
            .enableSchemaVersion = QStringLiteral("0.0.0"),
            .lastPulledAt = from,
            .timestamp = 0,
        };
        const auto created = co_await syncReposity_->create(next);
        if (!created.success) {
            emitStatus(SyncStatus::error);
            cancelSchedule();
            co_return;
        }
        co_await syncReposity_->delete_(log.id);
        break;
    }
    case SyncStatus::pulling:
    case SyncStatus::readyToPush:
    case SyncStatus::pushing:
        // A cycle this run did not send (a program that was closed or killed mid-cycle,
        // or a socket replaced since) gets no answer any more: it starts over at once.
        if (log.id != cycleOfThisRun_) {
            retryCount_ = 0;
            co_await updateStatus(log, SyncStatus::readyToPull);
            _pull(params);
            break;
        }
        // The server's answer may be lost: after enough ticks the cycle starts over.
        if (answersBeingWritten_ > 0)
            break;
        if (++retryCount_ >= retryLimit) {
            retryCount_ = 0;
            co_await updateStatus(log, SyncStatus::readyToPull);
        }
        break;
    case SyncStatus::error:
        co_await updateStatus(log, SyncStatus::readyToPull);
        break;
    case SyncStatus::readyToPull:
        _pull(params);
        break;
    default:
        // stopped (and any status the engine never stores): the log stays as it is
        break;
    }
}

QCoro::Task<void> ScheduleSyncUseCase::runStep(SyncParams params, QString errorText, QString logLine, Step step)
{
    std::optional<SyncLog> log;
    std::exception_ptr failed;
    try {
        log = co_await currentLog(params.userId);
        if (!log)
            co_return;
        co_await step(*log);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        sync_support::runDetached(reportStepError(log, std::move(errorText), failed), std::move(logLine));
}

QCoro::Task<void> ScheduleSyncUseCase::_pull(SyncParams params)
{
    return runStep(params, QStringLiteral("pull error"), QStringLiteral("sync pull failed"),
                   [this, params](SyncLog log) { return pullStep(params, std::move(log)); });
}

QCoro::Task<void> ScheduleSyncUseCase::pullStep(SyncParams params, SyncLog log)
{
    const QString userId = log.user ? log.user->id : params.userId;
    cycleOfThisRun_ = log.id;
    co_await syncReposity_->pull(log.lastPulledAt, log.currentSchemaVersion, userId);
    co_await updateStatus(log, SyncStatus::pulling);
    emitStatus(SyncStatus::pulling);
}

QCoro::Task<void> ScheduleSyncUseCase::_onPulled(SyncParams params, QJsonValue message)
{
    return runStep(params, QStringLiteral("onPulled error"), QStringLiteral("sync merge failed"),
                   [this, params, message](SyncLog log) { return applyPulled(params, std::move(log), message); });
}

QCoro::Task<void> ScheduleSyncUseCase::applyPulled(SyncParams params, SyncLog log, QJsonValue message)
{
    const QJsonObject pulled = requireMap(message, QStringLiteral("the pulled message"));
    const qint64 timestamp = parseTimestamp(pulled.value(QStringLiteral("timestamp")));
    const QJsonObject changes = requireMap(pulled.value(QStringLiteral("changes")), QStringLiteral("changes"));

    {
        const Counted writing(answersBeingWritten_);
        co_await mergeChanges(changes, log.lastPulledAt);
    }

    co_await syncReposity_->update(log.copyWith([timestamp](SyncLog &l) {
        l.status = SyncStatus::readyToPush;
        l.timestamp = timestamp;
    }));
    emitStatus(SyncStatus::readyToPush);
    retryCount_ = 0;

    co_await delay_.wait(stepPause);
    _push(params);
}

QCoro::Task<void> ScheduleSyncUseCase::_push(SyncParams params)
{
    return runStep(params, QStringLiteral("push error"), QStringLiteral("sync push failed"),
                   [this, params](SyncLog log) { return pushStep(params, std::move(log)); });
}

QCoro::Task<void> ScheduleSyncUseCase::pushStep(SyncParams params, SyncLog log)
{
    auto notebooks = co_await _getWritingItemChanges<Notebook>(notebookReposity_.get(), params.userId);
    auto stories = co_await _getWritingItemChanges<Story>(storyReposity_.get(), params.userId);
    auto pages = co_await _getWritingItemChanges<Page>(pageReposity_.get(), params.userId);

    // What goes out now is what the answer will acknowledge.
    pushed_ = PushedItems{
        .notebooks = pushedStates(notebooks),
        .stories = pushedStates(stories),
        .pages = pushedStates(pages),
    };

    const qint64 lastPulledAt = log.timestamp.value_or(log.lastPulledAt);
    co_await syncReposity_->push(lastPulledAt, std::move(notebooks), std::move(pages), std::move(stories),
                                 params.userId);
    co_await updateStatus(log, SyncStatus::pushing);
    emitStatus(SyncStatus::pushing);
}

QCoro::Task<void> ScheduleSyncUseCase::_onPushed(SyncParams params, QJsonValue message)
{
    // The items of the push this answer belongs to, taken as the answer arrives.
    return runStep(params, QStringLiteral("onPushed error"), QStringLiteral("sync acknowledgement failed"),
                   [this, params, message, pushed = pushed_](SyncLog log) {
                       return applyPushed(params, std::move(log), message, pushed);
                   });
}

QCoro::Task<void> ScheduleSyncUseCase::applyPushed(SyncParams, SyncLog log, QJsonValue message, PushedItems pushed)
{
    qint64 timestamp = log.timestamp.value_or(log.lastPulledAt);
    // The server time the push was made from (the pull before it): what the answer brings
    // changed after it.
    const qint64 pushedSince = timestamp;
    const QString schemaVersion = log.currentSchemaVersion;
    QString nextSchemaVersion = schemaVersion;

    const QJsonObject answer = requireMap(message, QStringLiteral("the pushed message"));
    const bool applied = requireBool(answer.value(QStringLiteral("changesApplied")), QStringLiteral("changesApplied"));
    if (applied) {
        const Counted writing(answersBeingWritten_);
        timestamp = parseTimestamp(answer.value(QStringLiteral("timestamp")));
        nextSchemaVersion = requireText(answer.value(QStringLiteral("schemaVersion")), QStringLiteral("schemaVersion"));
        if (has(answer, QStringLiteral("changes")))
            co_await markSynced(requireMap(answer.value(QStringLiteral("changes")), QStringLiteral("changes")),
                                std::move(pushed), timestamp);
        // What others changed while this push was on its way: a page this push went over
        // without seeing it is merged with what it pushed. An older push's base no longer
        // counts: the pull before this push came after that push's answer.
        if (has(answer, QStringLiteral("deltaChanges")))
            co_await mergeChanges(
                requireMap(answer.value(QStringLiteral("deltaChanges")), QStringLiteral("deltaChanges")), pushedSince);
    }

    co_await syncReposity_->update(log.copyWith([&](SyncLog &l) {
        l.status = SyncStatus::finished;
        l.currentSchemaVersion = nextSchemaVersion;
        l.lastSyncedSchemaVersion = schemaVersion;
        l.timestamp = timestamp;
    }));

    co_await delay_.wait(stepPause);
    emitStatus(SyncStatus::finished);
    retryCount_ = 0;
}

QCoro::Task<void> ScheduleSyncUseCase::mergeChanges(QJsonObject changes, qint64 since)
{
    co_await _updateWritingItems<Notebook>(kindChanges(changes, kNotebooks), notebookReposity_.get(), since);
    co_await _updateWritingItems<Story>(kindChanges(changes, kStories), storyReposity_.get(), since);
    co_await _updateWritingItems<Page>(kindChanges(changes, kPages), pageReposity_.get(), since);
}

QCoro::Task<void> ScheduleSyncUseCase::markSynced(QJsonObject changes, PushedItems pushed, qint64 at)
{
    co_await _markWritingItemsAsSynced<Notebook>(kindChanges(changes, kNotebooks), notebookReposity_.get(),
                                                 pushed.notebooks, at);
    co_await _markWritingItemsAsSynced<Story>(kindChanges(changes, kStories), storyReposity_.get(), pushed.stories,
                                              at);
    co_await _markWritingItemsAsSynced<Page>(kindChanges(changes, kPages), pageReposity_.get(), pushed.pages, at);
}

template <class T>
QCoro::Task<void> ScheduleSyncUseCase::_updateWritingItems(QJsonObject changes, WritingReposity<T> *reposity,
                                                           qint64 since)
{
    // The whole shape first: a malformed kind changes nothing.
    const QJsonArray created = requireList(changes.value(QStringLiteral("created")), QStringLiteral("created"));
    const QJsonArray updated = requireList(changes.value(QStringLiteral("updated")), QStringLiteral("updated"));
    const QJsonArray deletedIds = requireList(changes.value(QStringLiteral("deleted")), QStringLiteral("deleted"));

    // Server wins: a known item takes the server's fields but keeps its local sync
    // status, so an unpushed local change still goes out.
    // Each slice is read, checked against the store and written without a pause between.
    for (qsizetype from = 0; from < created.size(); from += sliceSize) {
        QList<T> toCreate;
        const QList<T> items = reposity->getListFromJson(sliceOf(created, from));
        for (const T &item : items) {
            const auto stored = co_await reposity->get(item.id);
            if (!stored.data)
                toCreate.append(sync_items::exchanged(withSyncStatus(item, SyncItemStatus::synced)));
        }
        co_await reposity->createMany(std::move(toCreate));
    }
    // A page's own text not sent yet is the exception: the server's text is merged into
    // it and the merge goes out; where no merge is possible the author's text stays and
    // the server's is kept as a version of the page. So is a page whose text another
    // machine pushed over this one's push without having seen it: a pull answers
    // before the push that follows it, so two machines that pulled before either pushed
    // each push over what the other has not seen, and the server keeps the later push.
    // Such a text lacks what this machine pushed; it is merged with it against the text
    // both started from (the push base), and the merge goes out.
    // A slice goes in parts of a turn each (PullTurn); a row is read in the part that
    // writes it, so an edit saved during a pause is merged, not written over.
    sync_support::PullTurn turn(delay_);
    for (qsizetype from = 0; from < updated.size(); from += sliceSize) {
        const QList<T> items = reposity->getListFromJson(sliceOf(updated, from));
        turn.countArrived(items);
        for (qsizetype next = 0; next < items.size();) {
            co_await turn.next();
            QList<T> toUpdate;
            QList<PulledPage> pulledText;
            do {
                const T &item = items[next++];
                const auto stored = co_await reposity->get(item.id);
                if (!stored.data)
                    continue;
                T merged = withSyncStatus(item, stored.data->syncStatus);
                turn.count(*stored.data);
                turn.count(item);
                if constexpr (std::is_same_v<T, Page>) {
                    if (auto changed = sync_items::mergePulledText(merged, *stored.data, since))
                        pulledText.append(std::move(*changed));
                }
                toUpdate.append(std::move(merged));
            } while (next < items.size() && !turn.spent());
            co_await reposity->updateMany(std::move(toUpdate));
            if constexpr (std::is_same_v<T, Page>)
                co_await keepPulledText(std::move(pulledText));
        }
    }
    // A deletion pulled is in step with the server: it is not sent back. A page edited here
    // meanwhile keeps its text in the bin, with the text last exchanged as the base of the
    // merge a restore elsewhere brings (hasUnsentText).
    for (qsizetype from = 0; from < deletedIds.size(); from += sliceSize) {
        QList<QString> deleted;
        const QJsonArray ids = sliceOf(deletedIds, from);
        for (const auto &id : ids)
            deleted.append(idText(id));
        co_await reposity->deleteMany(deleted);
        QList<T> inStep;
        for (const QString &id : deleted) {
            const auto stored = co_await reposity->get(id);
            if (stored.data && stored.data->syncStatus == SyncItemStatus::deleted)
                inStep.append(withSyncStatus(*stored.data, SyncItemStatus::synced));
        }
        if (!inStep.isEmpty())
            co_await reposity->updateMany(std::move(inStep));
    }
}

QCoro::Task<void> ScheduleSyncUseCase::keepPulledText(QList<PulledPage> pages)
{
    for (const PulledPage &page : pages) {
        if (page.keptLocal) {
            const std::pair<QString, QString> version = sync_items::keptVersion(page);
            co_await pageReposity_->addVersion(page.id, version.first, version.second);
        }
        if (pulledPages_.hasListener())
            pulledPages_.add(page);
    }
}

template <class T>
QCoro::Task<void> ScheduleSyncUseCase::_markWritingItemsAsSynced(QJsonObject changes, WritingReposity<T> *reposity,
                                                                 QHash<QString, sync_items::PushedState> pushed,
                                                                 qint64 at)
{
    const QJsonArray created = requireList(changes.value(QStringLiteral("created")), QStringLiteral("created"));
    const QJsonArray updated = requireList(changes.value(QStringLiteral("updated")), QStringLiteral("updated"));
    const QJsonArray deletedIds = requireList(changes.value(QStringLiteral("deleted")), QStringLiteral("deleted"));

    // Only an item that nobody touched since the push was built takes the
    // acknowledged copy and counts as synced. One edited meanwhile keeps its local
    // content and goes out with the next push: as an update, since the server now
    // knows it, or as the deletion it has become. The check and the write of an item
    // run without a pause between them, so no edit slips in unseen: a slice goes in parts
    // of a turn each (PullTurn), and a row is read in the part that writes it.
    // Named locals only across the co_awaits below (GCC 12 and temporaries).
    const QJsonArray *const lists[] = {&created, &updated};
    sync_support::PullTurn turn(delay_);
    for (const QJsonArray *acknowledged : lists) {
        for (qsizetype from = 0; from < acknowledged->size(); from += sliceSize) {
            const QList<T> items = reposity->getListFromJson(sliceOf(*acknowledged, from));
            turn.countArrived(items);
            for (qsizetype next = 0; next < items.size();) {
                co_await turn.next();
                QList<T> toUpdate;
                do {
                    const T &item = items[next++];
                    const auto stored = co_await reposity->get(item.id);
                    if (!stored.data)
                        continue;
                    turn.count(*stored.data);
                    turn.count(item);
                    const auto sent = pushed.constFind(item.id);
                    if (sent != pushed.cend() && sync_items::unchangedSince(*stored.data, *sent)) {
                        T acknowledged = sync_items::exchanged(withSyncStatus(item, SyncItemStatus::synced));
                        if constexpr (std::is_same_v<T, Page>)
                            sync_items::keepPushBase(acknowledged, *stored.data, item, at);
                        toUpdate.append(std::move(acknowledged));
                    } else if constexpr (std::is_same_v<T, Page>) {
                        // Edited since: the server has the pushed text now, the base of the
                        // next merge.
                        Page edited = *stored.data;
                        if (edited.syncStatus == SyncItemStatus::created)
                            edited.syncStatus = SyncItemStatus::updated;
                        edited.syncedTitle = item.title.trimmed();
                        edited.syncedContent = item.content;
                        sync_items::keepPushBase(edited, *stored.data, item, at);
                        toUpdate.append(std::move(edited));
                    } else if (stored.data->syncStatus == SyncItemStatus::created) {
                        toUpdate.append(withSyncStatus(*stored.data, SyncItemStatus::updated));
                    }
                } while (next < items.size() && !turn.spent());
                co_await reposity->updateMany(std::move(toUpdate));
            }
        }
    }

    // An acknowledged deletion is in step: it stays in the store (status -1) as
    // synced, so it is sent once, and a later restore elsewhere applies to it.
    for (qsizetype from = 0; from < deletedIds.size(); from += sliceSize) {
        QList<T> deletions;
        const QJsonArray ids = sliceOf(deletedIds, from);
        for (const auto &value : ids) {
            const auto stored = co_await reposity->get(idText(value));
            if (stored.data && stored.data->syncStatus == SyncItemStatus::deleted)
                deletions.append(withSyncStatus(*stored.data, SyncItemStatus::synced));
        }
        if (!deletions.isEmpty())
            co_await reposity->updateMany(std::move(deletions));
    }
}

template <class T>
QCoro::Task<SyncChange<T>> ScheduleSyncUseCase::_getWritingItemChanges(WritingReposity<T> *reposity, QString userId)
{
    SyncChange<T> change;
    const auto created = co_await reposity->getCreatedListForSync(userId);
    if (created.success)
        change.created = created.data.value_or(QList<T>());
    const auto updated = co_await reposity->getUpdatedListForSync(userId);
    if (updated.success)
        change.updated = updated.data.value_or(QList<T>());
    const auto deleted = co_await reposity->getDeletedListForSync(userId);
    if (deleted.success)
        change.deleted = deleted.data.value_or(QList<QString>());
    co_return change;
}
