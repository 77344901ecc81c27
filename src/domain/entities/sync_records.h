#pragma once

#include "domain/core/failure.h"

#include <QList>
#include <QString>
#include <memory>

class SyncSocket;
class ScheduledTask;

// A status event of the synchronisation engine. Compared by identity.
struct SyncEvent {
    SyncStatus status = SyncStatus::disconnected;
    FailurePtr failure; // the cause of an error event, when known
};

// The running synchronisation: the caller keeps it to stop both.
struct SyncTask {
    std::shared_ptr<SyncSocket> socket;
    std::shared_ptr<ScheduledTask> scheduledTask;
};

// The local changes of one kind for a push.
template <class T>
struct SyncChange {
    QList<T> updated;
    QList<T> created;
    QList<QString> deleted;
};

// A stored page whose text a pull found changed on the server. When the page still had
// an edit of its own to send, that edit stayed (the push sends it) and the server's text
// was kept as a version of the page; otherwise the server's text replaced the stored one.
struct PulledPage {
    QString id;
    QString title;   // the server's
    QString content; // the server's
    bool keptLocal = false;
};
