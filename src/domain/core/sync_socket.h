#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>

// The open sync channel of one user, as the engine sees it. The socket.io client
// implements it; tests use a fake.
class SyncSocket {
public:
    using Handler = std::function<void(const QJsonValue &)>;
    virtual ~SyncSocket() = default;

    // The user the channel was opened for.
    virtual QString userId() const = 0;
    virtual bool isConnected() const = 0;
    // Sends a named event with one argument; no acknowledgement is awaited.
    virtual void emit(const QString &event, const QJsonValue &data) = 0;
    // Listens to a named event: the server's ("pulled", "pushed", ...) and the socket's
    // own "connect_error", "connect_timeout" and "disconnect". Handlers run on the
    // event loop, one event at a time, in the order of arrival.
    virtual void on(const QString &event, Handler handler) = 0;
    // Closes the connection and stops reconnecting; no handler is called afterwards.
    virtual void destroy() = 0;
    // Disconnects (when still connected) and removes every listener; no handler is
    // called afterwards. Safe on a destroyed socket and when called twice.
    virtual void dispose() = 0;
};
