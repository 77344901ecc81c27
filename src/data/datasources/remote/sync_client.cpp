/*
 * Sends the pull and push requests of the synchronisation over the socket that SocketClient holds,
 * and binds the two answers to the caller's handlers. start() connects for one user and must come
 * first, since both requests are dropped while there is no socket or it belongs to someone else. A
 * pull is emitted as a small ordered object, while a push is written as raw JSON text on a worker
 * thread, with the changes document escaped into a string on the way.
 */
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

// The UTF-8 text as the inside of a JSON string, escaped as OrderedJson writes a
// string: quote, backslash and control characters; every other byte as it is.
void appendEscaped(Utf8Chunks &out, QByteArrayView utf8)
{
    // Start of the run of plain bytes not yet copied; runs go out whole, so a"b becomes three
    // appends: a, the escaped quote, b.
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Without the cast a byte such as 0xC3 could be negative where char is signed, fall below
        // 0x20 and be escaped, which would break multi-byte characters.
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(utf8.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (byte) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: out.append(QByteArray("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0')); break;
        }
    }
    out.append(utf8.sliced(plainFrom));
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
    // An empty handler is not registered, so objectHandler never wraps a function that cannot be
    // called.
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

QFuture<void> SyncClient::push(ChangesWriter writeChanges, qint64 lastPulledAt, QString userId)
{
    // A dropped push also returns a finished future, so a caller cannot tell from it that the
    // changes were sent.
    if (!isForCurrentUser(QStringLiteral("push"), userId))
        return QtFuture::makeReadyFuture();
    // {"userId": ..., "lastPulledAt": ..., "changes": "<the document as text>"}
    return socket()->emitWrittenAside(
        QStringLiteral("push"), [writeChanges = std::move(writeChanges), userId, lastPulledAt](Utf8Chunks &out) {
            out.append("{\"userId\":");
            // toJson supplies the quotes and the escaping of the id, which is why none are written
            // around it here.
            out.append(OrderedJson(userId).toJson());
            out.append(",\"lastPulledAt\":");
            out.append(QByteArray::number(lastPulledAt));
            out.append(",\"changes\":\"");
            // Escaping works byte by byte and keeps no state, so writeChanges may cut its pieces
            // anywhere, even inside a character. A document {"a":1} arrives as the string
            // "{\"a\":1}".
            writeChanges([&out](QByteArrayView json) { appendEscaped(out, json); });
            out.append("\"}");
        });
}

QFuture<void> SyncClient::push(QByteArray changesJson, qint64 lastPulledAt, QString userId)
{
    // The lambda owns the bytes, so they live until the worker has written them; the whole
    // document is passed on as a single piece.
    return push([changesJson = std::move(changesJson)](const TextSink &write) { write(changesJson); }, lastPulledAt,
                std::move(userId));
}
