#include "domain/usecases/sync/stop_schedule_sync_usecase.h"

#include "core/platform/scheduler.h"
#include "core/utils/logger.h"

StopScheduleSyncUseCase::StopScheduleSyncUseCase(std::shared_ptr<SyncReposity> syncReposity)
    : syncReposity_(std::move(syncReposity))
{
}

QCoro::Task<DataResponse<void>> StopScheduleSyncUseCase::call(SyncParams params)
{
    if (params.scheduledTask)
        params.scheduledTask->cancel();
    if (params.socket)
        params.socket->dispose();

    // Stopping must not fail at sign-out: a store error while marking the log is
    // logged, and the schedule and socket are stopped all the same.
    try {
        const auto current = co_await syncReposity_->getLastByUser(params.userId);
        if (current.success && current.data) {
            const SyncLog stopped = current.data->copyWith([](SyncLog &l) { l.status = SyncStatus::stopped; });
            co_await syncReposity_->update(stopped);
        }
    } catch (...) {
        Logger::error(QStringLiteral("marking the sync log stopped failed"), std::current_exception());
    }
    co_return DataResponse<void>::ok();
}
