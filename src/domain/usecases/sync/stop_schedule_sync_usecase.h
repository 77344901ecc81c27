#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/sync_reposity.h"

#include <memory>

// Ends a running scheduled synchronisation: cancels its schedule, disposes its
// socket and marks the user's current sync log stopped (when the params name a
// user that has one). Always answers success.
class StopScheduleSyncUseCase final : public UseCase<void, SyncParams> {
public:
    explicit StopScheduleSyncUseCase(std::shared_ptr<SyncReposity> syncReposity);
    QCoro::Task<DataResponse<void>> call(SyncParams params) override;

private:
    std::shared_ptr<SyncReposity> syncReposity_;
};
