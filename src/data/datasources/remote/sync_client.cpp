#include "data/datasources/remote/sync_client.h"

#include "core/utils/errors.h"
#include "core/utils/logger.h"

#include <QJsonObject>

namespace {

// The answers are objects; anything else is a fault of the server, reported and not
// handed on.
SyncClient::MessageHandler objectHandler(QString event, SyncClient::MessageHandler handler)
{
    return [event = std::move(event), handler = std::move(handler)](const QJsonValue &message) {
        if (!message.isObject())
            throw FormatError(QStringLiteral("sync: \"%1\" is not an object").arg(event));
        handler(message);
    };
}

} // namespace

SyncClient::SyncClient(QString baseUrl, TokenReader readToken, TokenWriter writeToken)
    : SocketClient(std::move(baseUrl), std::move(readToken), std::move(writeToken))
{
}

QCoro::Task<std::shared_ptr<SyncSocket>> SyncClient::start(MessageHandler onPulled, MessageHandler onPushed,
                                                           QString userId)
{
    Query query;
    query.append({QStringLiteral("userId"), userId});
    auto socket = co_await connect(std::move(query));
    if (onPulled)
        socket->on(QStringLiteral("pulled"), objectHandler(QStringLiteral("pulled"), std::move(onPulled)));
    if (onPushed)
        socket->on(QStringLiteral("pushed"), objectHandler(QStringLiteral("pushed"), std::move(onPushed)));
    co_return socket;
}

bool SyncClient::isForCurrentUser(const QString &event, const QString &userId) const
{
    if (!socket())
        return false;
    if (socket()->userId() != userId) {
        // A step of an earlier session (a push still waiting after a sign-out) must
        // never reach the connection of the user signed in now.
        Logger::info(QStringLiteral("sync: a \"%1\" for another user than the connected one was dropped").arg(event));
        return false;
    }
    return true;
}

void SyncClient::pull(qint64 lastPulledAt, QString schemaVersion, QString userId)
{
    if (!isForCurrentUser(QStringLiteral("pull"), userId))
        return;
    socket()->emitOrdered(QStringLiteral("pull"), OrderedJsonObject{
                                                      {QStringLiteral("userId"), userId},
                                                      {QStringLiteral("lastPulledAt"), lastPulledAt},
                                                      {QStringLiteral("schemaVersion"), schemaVersion},
                                                  });
}

void SyncClient::push(OrderedJsonObject changes, qint64 lastPulledAt, QString userId)
{
    if (!isForCurrentUser(QStringLiteral("push"), userId))
        return;
    socket()->emitOrdered(QStringLiteral("push"), OrderedJsonObject{
                                                      {QStringLiteral("userId"), userId},
                                                      {QStringLiteral("lastPulledAt"), lastPulledAt},
                                                      {QStringLiteral("changes"), QString::fromUtf8(changes.toJson())},
                                                  });
}
