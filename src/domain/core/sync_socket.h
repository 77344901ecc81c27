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
    // Listens to a named event ("pulled", "pushed", "disconnect", ...).
    virtual void on(const QString &event, Handler handler) = 0;
    // Closes the connection; no handler is called afterwards.
    virtual void destroy() = 0;
    // Releases the handlers and resources of a destroyed socket.
    virtual void dispose() = 0;
};
