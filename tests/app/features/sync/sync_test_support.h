/*
 * Builds a SyncCubit whose use cases and event streams stay in the test's hands, to read the calls
 * and feed the statuses.
 */
#pragma once

#include "app/features/sync/bloc/sync_cubit.h"
#include "core/platform/scheduler.h"
#include "fakes/ui/scripted_use_case.h"

#include <memory>

// The sync holder on scripted use cases and hand-fed status streams.
struct SyncCubitRig {
    struct Task final : ScheduledTask {
        void cancel() override { cancelled = true; }
        bool isCancelled() const override { return cancelled; }
        bool cancelled = false;
    };

    static DataResponse<SyncTask> started(std::shared_ptr<ScheduledTask> task)
    {
        return DataResponse<SyncTask>::ok(SyncTask{nullptr, std::move(task)});
    }

    std::unique_ptr<SyncCubit> make()
    {
        // Both streams begin with readyToPull, so a new cubit meets that event before those a test
        // adds.
        return std::make_unique<SyncCubit>(schedule, stop, first, scheduleEvents.stream().startWith({SyncStatus::readyToPull}),
                                           firstEvents.stream().startWith({SyncStatus::readyToPull}));
    }

    // The default answer holds one shared Task: repeated calls get the same one, and once
    // cancelled it stays so.
    std::shared_ptr<ScriptedUseCase<SyncTask, SyncParams>> schedule =
        std::make_shared<ScriptedUseCase<SyncTask, SyncParams>>(started(std::make_shared<Task>()));
    std::shared_ptr<ScriptedUseCase<void, SyncParams>> stop = std::make_shared<ScriptedUseCase<void, SyncParams>>();
    std::shared_ptr<ScriptedUseCase<void, SyncParams>> first = std::make_shared<ScriptedUseCase<void, SyncParams>>();
    EventSource<SyncEvent> scheduleEvents;
    EventSource<SyncEvent> firstEvents;
};
