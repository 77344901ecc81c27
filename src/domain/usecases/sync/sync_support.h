#pragma once

#include "domain/core/sync_socket.h"
#include "domain/entities/sync_log.h"

#include <QCoroTask>
#include <functional>
#include <memory>

// Pieces both synchronisation use cases share.
namespace sync_support {

// Runs a task without waiting for it; whatever escapes it is logged under `what`.
void runDetached(QCoro::Task<void> task, QString what);

// A task that does nothing, for handlers whose owner is gone.
QCoro::Task<void> nothing();

// "connect_error" and "connect_timeout" call onError; "disconnect" is logged.
void listenToConnection(SyncSocket &socket, std::function<void()> onError);

// The owner of a sync log: a user that carries only the id.
User owner(const QString &userId);

// The id of the log's owner.
QString ownerId(const SyncLog &log);

} // namespace sync_support
