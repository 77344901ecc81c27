/*
 * Appends what a socket emits, under the names given to listen(), to one list that tests count,
 * search or compare as a sequence. Nothing is replayed: events emitted before listen() are
 * missing. Listening to several sockets, or twice to one, feeds the same list.
 */
#pragma once

#include "domain/core/sync_socket.h"

#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <memory>
#include <utility>

// Records what a socket reports to its listeners, in order.
class SocketRecorder {
public:
    static QStringList socketEvents()
    {
        return {"connect", "connect_error", "connect_timeout", "disconnect", "error"};
    }

    void listen(SyncSocket &socket, const QStringList &names = socketEvents())
    {
        for (const QString &name : names) {
            // The handler shares ownership of the list and holds no pointer to the recorder, so an
            // event arriving after the recorder is gone still has a list to append to.
            socket.on(name, [log = log_, name](const QJsonValue &data) { log->append({name, data}); });
        }
    }

    int count(const QString &name) const
    {
        int n = 0;
        for (const auto &[event, data] : *log_)
            n += event == name ? 1 : 0;
        return n;
    }
    QJsonValue last(const QString &name) const
    {
        // Searched from the back, so the latest of several equal names wins; Undefined means the
        // name was not heard, which a null payload cannot be confused with.
        for (auto it = log_->crbegin(); it != log_->crend(); ++it)
            if (it->first == name)
                return it->second;
        return QJsonValue::Undefined;
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &[event, data] : *log_)
            out.append(event);
        return out;
    }
    const QList<std::pair<QString, QJsonValue>> &all() const { return *log_; }

private:
    std::shared_ptr<QList<std::pair<QString, QJsonValue>>> log_ =
        std::make_shared<QList<std::pair<QString, QJsonValue>>>();
};
