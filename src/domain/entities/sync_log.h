/*
 * Keeps the state of a cycle together with its user, schema versions and pull time; an untouched
 * log reads as disconnected with lastPulledAt 0.
 */
#pragma once

#include "domain/core/enums.h"
#include "domain/entities/user.h"

// The local record of one synchronisation cycle.
struct SyncLog {
    SyncStatus status = SyncStatus::disconnected;
    QString id;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    std::optional<User> user; // carries only the user id
    std::optional<QString> message;
    QString currentSchemaVersion;
    QString lastSyncedSchemaVersion;
    QString enableSchemaVersion;
    qint64 lastPulledAt = 0;
    // Can be absent, unlike lastPulledAt, where 0 also stands for a value never set.
    std::optional<qint64> timestamp;

    VELU_RECORD(SyncLog)
};
// Follows the member order above; a new member needs its entry here too.
VELU_FIELDS(SyncLog, VELU_FIELD(SyncLog, status), VELU_FIELD(SyncLog, id), VELU_FIELD(SyncLog, created),
            VELU_FIELD(SyncLog, updated), VELU_FIELD(SyncLog, user), VELU_FIELD(SyncLog, message),
            VELU_FIELD(SyncLog, currentSchemaVersion), VELU_FIELD(SyncLog, lastSyncedSchemaVersion),
            VELU_FIELD(SyncLog, enableSchemaVersion), VELU_FIELD(SyncLog, lastPulledAt),
            VELU_FIELD(SyncLog, timestamp))
