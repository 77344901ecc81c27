#pragma once

#include "app/core/state/cubit.h"
#include "core/platform/event_stream.h"
#include "core/utils/date_time.h"
#include "domain/core/enums.h"
#include "domain/core/usecase.h"
#include "domain/entities/sync_records.h"

#include <memory>
#include <optional>

// What the screens show of the synchronisation. Two states are equal when their
// statuses are, so lastSyncTime is the time the status last changed; every failure
// is a change of its own (a retried first sync that fails again must reach the
// screen that waits for it), told apart by its serial.
struct SyncState {
    SyncStatus status = SyncStatus::readyToPull;
    std::optional<DateTime> lastSyncTime;
    // As the latest event told it (SyncEvent::keptVersions).
    int keptVersions = 0;
    quint64 failureSerial = 0;

    bool operator==(const SyncState &other) const
    {
        return status == other.status && failureSerial == other.failureSerial;
    }
};

// The user interface's view of the synchronisation engine: starts and stops the
// scheduled synchronisation, starts the first one, and turns the status events of
// both engines into states.
//
// The running schedule's handles live in members, not in the compared state: a
// schedule whose new state equals the current one would otherwise be dropped with
// its handles, and a later stop would end dead handles while the live schedule kept
// syncing.
class SyncCubit : public Cubit<SyncState> {
public:
    using ScheduleSync = UseCase<SyncTask, SyncParams>;
    using StopScheduleSync = UseCase<void, SyncParams>;
    using FirstSync = UseCase<void, SyncParams>;

    static inline const QString schemaVersion = QStringLiteral("1.0.0");

    // The two streams are the engines' status streams (each starts with readyToPull);
    // both are listened to for the holder's life.
    SyncCubit(std::shared_ptr<ScheduleSync> scheduleSyncUseCase, std::shared_ptr<StopScheduleSync> stopScheduleSyncUseCase,
              std::shared_ptr<FirstSync> firstSyncUseCase, std::optional<EventStream<SyncEvent>> scheduleStatus,
              std::optional<EventStream<SyncEvent>> firstSyncStatus, QObject *parent = nullptr);
    ~SyncCubit() override;

    QCoro::Task<void> scheduleSync(SyncType type, QString userId);
    QCoro::Task<void> stopScheduleSync();
    // Starts the first synchronisation and returns at once; its progress, end and
    // failures arrive as status events.
    void fistSync(bool fullData, QString userId);
    // Stops the schedule without waiting and without emitting.
    void dispose();

    std::shared_ptr<ScheduledTask> scheduledTask() const { return scheduledTask_; }
    std::shared_ptr<SyncSocket> socket() const { return socket_; }

private:
    void onStatus(const SyncEvent &event);
    // A state with status error, as the next failure.
    SyncState failed(SyncState from);
    // A failure an engine answered: shown unless the engine told it as an event too.
    QCoro::Task<void> reportAnsweredFailure(quint64 failuresBefore, FailurePtr failure);
    QCoro::Task<void> runFirstSync(SyncParams params);
    SyncParams stopParams() const;

    std::shared_ptr<ScheduleSync> scheduleSyncUseCase_;
    std::shared_ptr<StopScheduleSync> stopScheduleSyncUseCase_;
    std::shared_ptr<FirstSync> firstSyncUseCase_;
    std::shared_ptr<StreamSubscription> scheduleSubscription_;
    std::shared_ptr<StreamSubscription> firstSyncSubscription_;
    std::shared_ptr<ScheduledTask> scheduledTask_;
    std::shared_ptr<SyncSocket> socket_;
    quint64 failures_ = 0;
};
