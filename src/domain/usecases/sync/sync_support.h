#pragma once

#include "domain/core/sync_socket.h"
#include "domain/entities/sync_log.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

class Delay;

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

// How much of the writing of pulled (or acknowledged) pages one turn of the event loop
// does. The pages of a slice are taken in parts: each page's stored row is read, merged
// with the pulled page and written within one part, with no pause between (nothing can
// touch the row meanwhile); once the part has taken `allowance` of time or handled
// `characters` of text, it is written and the next part begins after one pass of the
// event loop, so the author's typing and the screen are served between merges. A part
// has at least one page, so the longest turn is the allowance, one page's merge (bounded
// by the merge's own budget of work) and the part's write. Time runs from the turn's
// creation: make one where a turn of the event loop begins (after the last pause).
class PullTurn {
public:
    static constexpr std::chrono::milliseconds allowance{30};
    // Text read by one part's merges and written by it, whatever the machine's speed: a
    // page of 1 MiB (its text, its base and the pulled text) is a part of its own.
    static constexpr qsizetype characters = qsizetype(2) << 20;
    // Text a part has to hold before its time counts: the allowance is for long merges.
    static constexpr qsizetype timedFrom = qsizetype(256) << 10;

    explicit PullTurn(Delay &delay);

    // The texts of a page the part reads, merges or writes; other items hold none that
    // count.
    void count(const Page &page);
    template <class T>
    void count(const T &)
    {
    }
    // The texts of a slice as it arrives: decoded (the first slice in the turn that
    // received the message) and made into items in this turn.
    template <class T>
    void countArrived(const QList<T> &items)
    {
        for (const T &item : items)
            count(item);
    }
    bool spent() const;
    // One pass of the event loop when this turn is spent, then a new turn.
    QCoro::Task<void> next();

private:
    Delay &delay_;
    QElapsedTimer clock_;
    qsizetype counted_ = 0;
};

} // namespace sync_support
