/*
 * Stores handlers by event name and outgoing messages in sent, with nothing passing from one to
 * the other. deliver calls the handlers in the order they were added, whether or not the socket is
 * connected, until destroy silences it. dispose drops the handlers instead.
 */
#pragma once

#include "domain/core/sync_socket.h"

#include <QHash>
#include <QList>
#include <QPair>

// A sync channel that records what is sent and lets the test deliver events.
class FakeSyncSocket final : public SyncSocket {
public:
    explicit FakeSyncSocket(QString userId = {}) : userId_(std::move(userId)) {}

    QString userId() const override { return userId_; }
    // Once destroyed, the socket stays disconnected even after setConnected(true).
    bool isConnected() const override { return connected_ && !destroyed; }
    void emit(const QString &event, const QJsonValue &data) override { sent.append({event, data}); }
    void on(const QString &event, Handler handler) override { handlers_[event].append(std::move(handler)); }
    void destroy() override { destroyed = true; connected_ = false; }
    void dispose() override
    {
        disposed = true;
        connected_ = false;
        handlers_.clear();
    }

    // Delivers a server event to every listener of that name.
    void deliver(const QString &event, const QJsonValue &data = {})
    {
        if (destroyed)
            return;
        // Works on its own copy of the list, so a handler may add listeners or dispose the socket
        // during delivery; a listener added then hears only the next event.
        const auto handlers = handlers_.value(event);
        for (const auto &h : handlers)
            h(data);
    }
    void setConnected(bool c) { connected_ = c; }
    bool isListening(const QString &event) const { return !handlers_.value(event).isEmpty(); }

    QList<QPair<QString, QJsonValue>> sent;
    bool destroyed = false;
    bool disposed = false;

private:
    QString userId_;
    bool connected_ = true;
    QHash<QString, QList<Handler>> handlers_;
};
