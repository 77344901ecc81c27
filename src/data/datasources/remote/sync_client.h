#pragma once

#include "data/core/ordered_json.h"
#include "data/datasources/remote/socket/socket_client.h"

#include <QFuture>
#include <QJsonValue>
#include <functional>
#include <memory>

class PersistentCookieJar;

// The sync channel of the engine: binds the server's "pulled" and "pushed" answers to
// the engine's handlers and sends "pull" and "push". One instance per process; the
// first and the scheduled synchronisation share it, and whichever starts last owns
// the socket.
class SyncClient : public SocketClient {
public:
    using MessageHandler = std::function<void(const QJsonValue &)>;

    SyncClient(QString baseUrl, TokenReader readToken, TokenWriter writeToken);
    // Reads and renews the token in the "accessToken" cookie of the jar for baseUrl.
    SyncClient(std::shared_ptr<PersistentCookieJar> cookieJar, QString baseUrl);

    // A new connection for the user; onPushed may be empty (the first synchronisation).
    QCoro::Task<std::shared_ptr<SyncSocket>> start(MessageHandler onPulled, MessageHandler onPushed, QString userId);
    // Send at once, or as soon as the socket connects. Nothing is sent without a socket,
    // nor when the socket belongs to another user than userId.
    void pull(qint64 lastPulledAt, QString schemaVersion, QString userId);
    // Takes the changes document piece by piece, as JSON text (UTF-8).
    using TextSink = std::function<void(QByteArrayView json)>;
    using ChangesWriter = std::function<void(const TextSink &write)>;
    // The changes document goes out as a text under "changes". writeChanges writes it
    // straight into the message (a push of thousands of pages is many megabytes), on a
    // worker thread: it owns what it writes and touches nothing of the UI thread. It is
    // not called when nothing is sent. The future finishes when the message went out,
    // waits for the connection or was dropped with a closed socket, and ends with the
    // exception writeChanges threw.
    QFuture<void> push(ChangesWriter writeChanges, qint64 lastPulledAt, QString userId);
    QFuture<void> push(QByteArray changesJson, qint64 lastPulledAt, QString userId);

private:
    bool isForCurrentUser(const QString &event, const QString &userId) const;
};
