/*
 * Turns the events of two status streams and the answers of the sync use cases into one SyncState.
 * Both streams feed onStatus(), while failed answers of scheduling and of the first sync go
 * through reportAnsweredFailure(). The two paths meet in failures_: a call notes the count before
 * it starts, and a count that has moved by the time it reports means a failure was already shown.
 * The task and socket kept from a successful scheduleSync() are what stopping later passes on.
 */
#include "app/features/sync/bloc/sync_cubit.h"

#include "app/core/state/async.h"
#include "app/core/state/next_turn.h"
#include "core/platform/platform_services.h"
#include "core/platform/clock.h"
#include "core/utils/logger.h"

#include <QPointer>
#include <stdexcept>

namespace {

// Use case and params are taken by value, so they live in the coroutine frame while the call is
// awaited, even if the caller has gone. A null use case becomes a failed answer.
template <class T>
QCoro::Task<DataResponse<T>> callUseCase(std::shared_ptr<UseCase<T, SyncParams>> useCase, SyncParams params)
{
    if (!useCase)
        co_return DataResponse<T>::fail(makeFailure(Failure{.message = QStringLiteral("no sync use case")}));
    DataResponse<T> response = co_await guarded([&] { return useCase->call(params); });
    co_return response;
}

void logSyncError(const FailurePtr &failure)
{
    // The logger gets an exception in every case: the failure's own, else one made from its
    // message, else a plain "sync error" when the message is empty or the failure null.
    std::exception_ptr error = failure ? failure->error : nullptr;
    if (!error)
        error = std::make_exception_ptr(
            std::runtime_error(failure && !failure->message.isEmpty() ? failure->message.toStdString() : "sync error"));
    Logger::error(QStringLiteral("sync error"), error, failure ? failure->stackTrace : QString());
}

} // namespace

SyncCubit::SyncCubit(std::shared_ptr<ScheduleSync> scheduleSyncUseCase,
                     std::shared_ptr<StopScheduleSync> stopScheduleSyncUseCase,
                     std::shared_ptr<FirstSync> firstSyncUseCase, std::optional<EventStream<SyncEvent>> scheduleStatus,
                     std::optional<EventStream<SyncEvent>> firstSyncStatus, QObject *parent)
    : Cubit(SyncState(), parent), scheduleSyncUseCase_(std::move(scheduleSyncUseCase)),
      stopScheduleSyncUseCase_(std::move(stopScheduleSyncUseCase)), firstSyncUseCase_(std::move(firstSyncUseCase))
{
    // A guarded pointer, so an event that comes after the cubit is destroyed is dropped.
    QPointer<SyncCubit> self(this);
    const auto listener = [self](const SyncEvent &event) {
        if (self)
            self->onStatus(event);
    };
    if (scheduleStatus)
        scheduleSubscription_ = scheduleStatus->listen(listener);
    if (firstSyncStatus)
        firstSyncSubscription_ = firstSyncStatus->listen(listener);
}

SyncCubit::~SyncCubit()
{
    if (scheduleSubscription_)
        scheduleSubscription_->cancel();
    if (firstSyncSubscription_)
        firstSyncSubscription_->cancel();
}

// Emits nothing itself. The new serial makes two errors in a row different states even when all
// else is equal: with failures_ at 2, the returned state carries 3.
SyncState SyncCubit::failed(SyncState from)
{
    from.status = SyncStatus::error;
    from.failureSerial = ++failures_;
    return from;
}

void SyncCubit::onStatus(const SyncEvent &event)
{
    SyncState next = state();
    // A repeated status keeps the time it first came.
    if (event.status != next.status || !next.lastSyncTime)
        next.lastSyncTime = PlatformServices::clock().now();
    next.status = event.status;
    next.keptVersions = event.keptVersions;
    if (event.status == SyncStatus::error)
        next = failed(next);
    emitState(next);
    if (event.status == SyncStatus::error)
        logSyncError(event.failure);
}

QCoro::Task<void> SyncCubit::reportAnsweredFailure(quint64 failuresBefore, FailurePtr failure)
{
    QPointer<SyncCubit> self(this);
    // The engine's own error event for this failure was added before it answered and
    // is delivered from the event loop: let it arrive first, so that one failure is
    // told once.
    co_await nextTurn();
    // If the count was 4 before the call and is 5 now, the failure was told by an event and
    // nothing more is done; still 4 means only the answer knows of it.
    if (!self || failures_ != failuresBefore)
        co_return;
    emitState(failed(state()));
    logSyncError(failure);
}

QCoro::Task<void> SyncCubit::scheduleSync(SyncType type, QString userId)
{
    QPointer<SyncCubit> self(this);
    // Read before the call starts: read afterwards, it would include an error event delivered
    // during the call, and that failure would be told twice.
    const quint64 failuresBefore = failures_;
    SyncParams params;
    params.userId = userId;
    params.schemaVersion = schemaVersion;
    params.syncType = type;
    params.isFullData = false;
    const DataResponse<SyncTask> result = co_await callUseCase(scheduleSyncUseCase_, params);
    if (!self)
        co_return;
    if (result.success && result.data) {
        // Kept whether or not the state below is a change.
        scheduledTask_ = result.data->scheduledTask;
        socket_ = result.data->socket;
        // A fresh state, not a copy of the current one: the last sync time is emptied, and the
        // next status event sets it again.
        emitState(SyncState{.status = SyncStatus::disconnected, .lastSyncTime = std::nullopt});
    } else {
        // A success that brings no task also ends here, possibly without a failure, so one is made
        // for the log.
        FailurePtr failure = result.failure;
        if (!failure)
            failure = makeFailure(Failure{.message = QStringLiteral("no sync task")});
        co_await reportAnsweredFailure(failuresBefore, failure);
    }
}

SyncParams SyncCubit::stopParams() const
{
    SyncParams params;
    params.scheduledTask = scheduledTask_;
    params.socket = socket_;
    params.syncType = SyncType::auto_;
    return params;
}

QCoro::Task<void> SyncCubit::stopScheduleSync()
{
    QPointer<SyncCubit> self(this);
    // Taken before the resets, which would leave nothing to pass on. Resetting before the wait
    // keeps a task stored by a scheduleSync() meanwhile from being wiped afterwards.
    const SyncParams params = stopParams();
    scheduledTask_.reset();
    socket_.reset();
    co_await callUseCase(stopScheduleSyncUseCase_, params);
    if (!self)
        co_return;
    // Copied from the current state, which keeps the last sync time; the status becomes stopped
    // whatever the use case answered.
    SyncState next = state();
    next.status = SyncStatus::stopped;
    emitState(next);
}

// Returns at once; a failed answer shows up later as an error state.
void SyncCubit::fistSync(bool fullData, QString userId)
{
    SyncParams params;
    params.userId = userId;
    params.schemaVersion = schemaVersion;
    params.syncType = SyncType::auto_;
    params.isFullData = fullData;
    launch(runFirstSync(params), QStringLiteral("the first synchronisation failed"));
}

QCoro::Task<void> SyncCubit::runFirstSync(SyncParams params)
{
    QPointer<SyncCubit> self(this);
    const quint64 failuresBefore = failures_;
    const DataResponse<void> result = co_await callUseCase(firstSyncUseCase_, params);
    // Some failures (no user, a store error) come as the answer only.
    if (self && !result.success)
        co_await reportAnsweredFailure(failuresBefore, result.failure);
}

void SyncCubit::dispose()
{
    // The launched coroutine is a free function holding its own copies, so it can finish after the
    // cubit is destroyed. Unlike stopScheduleSync(), this emits no state and leaves the kept task
    // and socket in place.
    launch(callUseCase(stopScheduleSyncUseCase_, stopParams()), QStringLiteral("stopping the synchronisation failed"));
}
