#pragma once

#include "domain/core/failure.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class SyncSocket;
class ScheduledTask;

// A status event of the synchronisation engine. Compared by identity.
struct SyncEvent {
    SyncStatus status = SyncStatus::disconnected;
    FailurePtr failure; // the cause of an error event, when known
    // With firstSyncFinished: the stored pages whose own text stayed while the server's
    // was kept as a version of the page.
    int keptVersions = 0;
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
// an edit of its own to send, or the server's text lacks what this machine pushed of it
// (another machine's push came after its own), the server's text was merged into it
// (`merged`: the merged text is the page's text now, and the push sends it); where no
// merge was possible the edit stayed as it was and the server's text was kept as a
// version of the page (`keptLocal`, also when a title both sides changed kept the
// author's). Otherwise the server's text replaced the stored one.
struct PulledPage {
    QString id;
    QString title;   // the server's
    QString content; // the server's
    bool keptLocal = false;
    bool merged = false;
    // With `keptLocal` and `merged`: this machine's title (or its text) gave way to the
    // server's where the two did not merge, and the version kept is this machine's page as
    // the pull found it (localTitle, localContent), not the server's.
    bool keptOwnText = false;
    // With `merged`: the page's text now.
    QString mergedTitle;
    QString mergedContent;
    // The stored text the pull found (with `merged`, the text of its own that was
    // merged): what an open editor's keys not stored yet were typed on, the base against
    // which they are merged with the page's text now. None when not known.
    std::optional<QString> localTitle;
    std::optional<QString> localContent;
};
