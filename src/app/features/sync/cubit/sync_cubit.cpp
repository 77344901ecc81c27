/*
 * Turns requests from the screens into calls of the sync use cases, and the engines' status events
 * into one state that the screens follow. A schedule that starts leaves its task and socket in
 * members, and a stop hands those same handles to the stop use case. Events of both streams land
 * in onStatus(), so the latest event sets the shared status whichever engine sent it.
 */
#include "app/features/sync/cubit/sync_cubit.h"

#include "app/core/state/async.h"
#include "core/platform/platform_services.h"
#include "core/platform/clock.h"
#include "core/utils/logger.h"

#include <QPointer>
#include <stdexcept>

namespace {

// Use case and parameters are taken by value: they live in this coroutine's frame, so the call can
// finish even when the cubit is destroyed while it waits.
template <class T>
QCoro::Task<DataResponse<T>> callUseCase(std::shared_ptr<UseCase<T, SyncParams>> useCase, SyncParams params)
{
    if (!useCase)
        co_return DataResponse<T>::fail(makeFailure(Failure{.message = QStringLiteral("no sync use case")}));
    DataResponse<T> response = co_await guarded([&] { return useCase->call(params); });
    co_return response;
}

} // namespace

SyncCubit::SyncCubit(std::shared_ptr<ScheduleSync> scheduleSyncUseCase,
                     std::shared_ptr<StopScheduleSync> stopScheduleSyncUseCase,
                     std::shared_ptr<FirstSync> firstSyncUseCase, std::optional<EventStream<SyncEvent>> scheduleStatus,
                     std::optional<EventStream<SyncEvent>> firstSyncStatus, QObject *parent)
    : Cubit(SyncState(), parent), scheduleSyncUseCase_(std::move(scheduleSyncUseCase)),
      stopScheduleSyncUseCase_(std::move(stopScheduleSyncUseCase)), firstSyncUseCase_(std::move(firstSyncUseCase))
{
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
    // The QPointer in the listener is cleared only in ~QObject, after this class's members are
    // gone; cancelling here keeps events out of that gap.
    if (scheduleSubscription_)
        scheduleSubscription_->cancel();
    if (firstSyncSubscription_)
        firstSyncSubscription_->cancel();
}

void SyncCubit::onStatus(const SyncEvent &event)
{
    SyncState next = state();
    next.status = event.status;
    next.lastSyncTime = PlatformServices::clock().now();
    next.keptVersions = event.keptVersions;
    emitState(next);
    if (event.status == SyncStatus::error) {
        std::exception_ptr error = event.failure ? event.failure->error : nullptr;
        // A failure may be absent or carry no exception; the log entry then gets a generic one.
        if (!error)
            error = std::make_exception_ptr(std::runtime_error("sync error"));
        Logger::error(QStringLiteral("sync error"), error, event.failure ? event.failure->stackTrace : QString());
    }
}

QCoro::Task<void> SyncCubit::scheduleSync(SyncType type, QString userId)
{
    QPointer<SyncCubit> self(this);
    SyncParams params;
    params.userId = userId;
    params.schemaVersion = schemaVersion;
    params.syncType = type;
    params.isFullData = false;
    const DataResponse<SyncTask> result = co_await callUseCase(scheduleSyncUseCase_, params);
    // The cubit may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (result.success && result.data) {
        // Kept whether or not the state below is a change.
        scheduledTask_ = result.data->scheduledTask;
        socket_ = result.data->socket;
        emitState(SyncState{.status = SyncStatus::disconnected, .lastSyncTime = std::nullopt});
    } else {
        // A response that succeeded without data ends here too. Starting from the current state
        // keeps the last sync time.
        SyncState next = state();
        next.status = SyncStatus::error;
        emitState(next);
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
    const SyncParams params = stopParams();
    // Cleared before the wait, not after it: a schedule started meanwhile stores new handles,
    // which a later reset would lose.
    scheduledTask_.reset();
    socket_.reset();
    co_await callUseCase(stopScheduleSyncUseCase_, params);
    if (!self)
        co_return;
    SyncState next = state();
    next.status = SyncStatus::stopped;
    emitState(next);
}

void SyncCubit::fistSync(bool fullData, QString userId)
{
    SyncParams params;
    params.userId = userId;
    params.schemaVersion = schemaVersion;
    params.syncType = SyncType::auto_;
    params.isFullData = fullData;
    launch(callUseCase(firstSyncUseCase_, params), QStringLiteral("the first synchronisation failed"));
}

void SyncCubit::dispose()
{
    // The parameters hold their own references to the handles, and callUseCase() uses nothing of
    // the cubit, so this stop may outlast it.
    launch(callUseCase(stopScheduleSyncUseCase_, stopParams()), QStringLiteral("stopping the synchronisation failed"));
}
