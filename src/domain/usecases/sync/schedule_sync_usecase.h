#pragma once

#include "core/platform/event_stream.h"
#include "domain/core/usecase.h"
#include "domain/entities/sync_records.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/story_reposity.h"
#include "domain/reposities/sync_reposity.h"
#include "domain/usecases/sync/sync_items.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <functional>
#include <memory>

class Delay;
class Scheduler;
class ScheduledTask;

// Keeps the signed-in user's notebooks, stories and pages in step with the server
// after the first synchronisation. Every 5 seconds a tick moves the user's current
// sync log one step on: a finished log is replaced by a new one ready to pull, a
// log ready to pull sends "pull"; the "pulled" answer is merged, "push" follows
// 300 ms later, and the "pushed" answer finishes the log. A log left mid-cycle by
// an earlier run (another process, or before call() replaced the socket) starts over
// at the first tick; one of this run waits retryLimit ticks for its answer. Progress
// goes out on status(). One object for the life of the process; call() (re)starts it.
class ScheduleSyncUseCase final : public UseCase<SyncTask, SyncParams> {
public:
    static constexpr int retryLimit = 5;
    static constexpr std::chrono::milliseconds stepPause{300};
    static inline const QString expression = QStringLiteral("*/5 * * * * *");

    ScheduleSyncUseCase(std::shared_ptr<SyncReposity> syncReposity, std::shared_ptr<NotebookReposity> notebookReposity,
                        std::shared_ptr<StoryReposity> storyReposity, std::shared_ptr<PageReposity> pageReposity,
                        std::shared_ptr<ProfileReposity> profileReposity, Scheduler &scheduler, Delay &delay);
    ~ScheduleSyncUseCase() override;

    QCoro::Task<DataResponse<SyncTask>> call(SyncParams params) override;

    // First readyToPull, then every event in the order emitted, events emitted before
    // the listening began included. One listener for the life of the process.
    EventStream<SyncEvent> status() const;
    // Every stored page whose text a "pulled" answer (or an applied push's delta) found
    // changed on the server, as it is merged. Nothing is held while no one listens.
    EventStream<PulledPage> pulledPages() const { return pulledPages_.stream(); }

private:
    // What the latest push sent of each item, by id: only what tells whether the
    // stored item has changed since (not the items, which may be thousands of pages).
    struct PushedItems {
        QHash<QString, sync_items::PushedState> notebooks;
        QHash<QString, sync_items::PushedState> stories;
        QHash<QString, sync_items::PushedState> pages;
    };

    QCoro::Task<void> _scheduledJob(SyncParams params);
    QCoro::Task<void> _pull(SyncParams params);
    QCoro::Task<void> _onPulled(SyncParams params, QJsonValue message);
    QCoro::Task<void> _push(SyncParams params);
    QCoro::Task<void> _onPushed(SyncParams params, QJsonValue message);

    template <class T>
    // `since`: the server time the changes were pulled from (for what came beside a push,
    // the time the push was made from).
    QCoro::Task<void> _updateWritingItems(QJsonObject changes, WritingReposity<T> *reposity, qint64 since);
    // `at`: the server time of the acknowledgement.
    template <class T>
    QCoro::Task<void> _markWritingItemsAsSynced(QJsonObject changes, WritingReposity<T> *reposity,
                                                QHash<QString, sync_items::PushedState> pushed, qint64 at);
    template <class T>
    QCoro::Task<SyncChange<T>> _getWritingItemChanges(WritingReposity<T> *reposity, QString userId);

    // One step of the cycle, run on the user's current log as read at its start (no
    // log: the step does not run). Whatever the read or the step throws puts that log
    // to `error` with errorText and emits the error event; logLine names a failure of
    // that report itself.
    using Step = std::function<QCoro::Task<void>(SyncLog log)>;
    QCoro::Task<void> runStep(SyncParams params, QString errorText, QString logLine, Step step);
    QCoro::Task<void> pullStep(SyncParams params, SyncLog log);
    QCoro::Task<void> applyPulled(SyncParams params, SyncLog log, QJsonValue message);
    QCoro::Task<void> pushStep(SyncParams params, SyncLog log);
    QCoro::Task<void> applyPushed(SyncParams params, SyncLog log, QJsonValue message, PushedItems pushed);
    // The change maps of notebooks, stories and pages, in this order, each kind done
    // before the next begins.
    QCoro::Task<void> mergeChanges(QJsonObject changes, qint64 since);
    QCoro::Task<void> markSynced(QJsonObject changes, PushedItems pushed, qint64 at);
    // After the pages of a pull are written: the server's text of each page that kept its
    // own edit goes to the page's versions; every changed page is announced.
    QCoro::Task<void> keepPulledText(QList<PulledPage> pages);

    QCoro::Task<std::optional<SyncLog>> currentLog(const QString &userId);
    QCoro::Task<void> updateStatus(SyncLog log, SyncStatus status);
    // The log to `error` with the step's message, then the error event with the cause.
    QCoro::Task<void> reportStepError(std::optional<SyncLog> log, QString message, std::exception_ptr error);
    void emitStatus(SyncStatus status, FailurePtr failure = nullptr);
    void cancelSchedule();

    std::shared_ptr<SyncReposity> syncReposity_;
    std::shared_ptr<NotebookReposity> notebookReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
    std::shared_ptr<PageReposity> pageReposity_;
    std::shared_ptr<ProfileReposity> profileReposity_;
    Scheduler &scheduler_;
    Delay &delay_;

    int retryCount_ = 0;
    // Answers being written: their merges let the event loop run between turns, and the
    // ticks meanwhile are no wait for a lost answer.
    int answersBeingWritten_ = 0;
    // The log whose cycle this run sent (its "pull" went out on the present socket);
    // a log found mid-cycle under another id was left by an earlier run.
    QString cycleOfThisRun_;
    EventSource<SyncEvent> events_;
    EventSource<PulledPage> pulledPages_;
    std::shared_ptr<ScheduledTask> scheduledTask_;
    std::shared_ptr<SyncSocket> socket_;
    PushedItems pushed_;
    // Handlers given to the socket and the scheduler outlive no use case: they hold this weakly.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
