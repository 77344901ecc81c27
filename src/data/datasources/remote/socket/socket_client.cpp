/*
 * Opens a socket on the sync address with a token read just before, and passes on the tokens the
 * server sends later. connect drops the old socket, awaits _getToken, puts the result in the query
 * and creates the new socket. From then on each "updateAccessToken" event starts renewToken, which
 * checks the message and hands the text to the writer.
 */
#include "data/datasources/remote/socket/socket_client.h"

#include "core/utils/build_config.h"
#include "core/utils/logger.h"
#include "data/core/json_reader.h"

#include <QJsonObject>

SocketClient::SocketClient(QString baseUrl, TokenReader readToken, TokenWriter writeToken)
    : baseUrl_(std::move(baseUrl)), readToken_(std::move(readToken)), writeToken_(std::move(writeToken))
{
}

SocketClient::~SocketClient()
{
    // Callers of connect may still hold this socket, so letting go of our reference alone would
    // not close it.
    if (socket_)
        socket_->destroy();
}

QCoro::Task<std::shared_ptr<SocketIoSocket>> SocketClient::connect(Query query)
{
    if (socket_) {
        socket_->destroy();
        socket_.reset();
    }

    const QString token = co_await _getToken();
    bool replaced = false;
    // A "token" the caller passed is overwritten where it stands: token=old, userId=7 keeps its
    // order and length. Only a query without that key grows by one entry.
    for (auto &[key, value] : query) {
        if (key == QLatin1String("token")) {
            value = token;
            replaced = true;
        }
    }
    if (!replaced)
        query.append({QStringLiteral("token"), token});

    SocketIoOptions options = socketOptions_;
    options.url = QUrl(baseUrl_ + QStringLiteral("/sync"));
    options.query = std::move(query);
    options.engineIoVersion = BuildConfig::current().engineIoVersion;
    // create already starts connecting, but what the websocket reports is handled in a later turn
    // of the event loop, so the listeners bound below miss nothing.
    auto socket = SocketIoSocket::create(std::move(options));
    socket_ = socket;

    socket->on(QStringLiteral("error"), [](const QJsonValue &) {});
    // The listener has its own copy of the writer and renewToken is static, so a renewal under way
    // does not depend on this client still existing.
    socket->on(QStringLiteral("updateAccessToken"), [writeToken = writeToken_](const QJsonValue &message) {
        renewToken(writeToken, message);
    });
    co_return socket;
}

QCoro::Task<QString> SocketClient::_getToken()
{
    // Calling an empty std::function throws, so a missing reader gives an empty token instead.
    if (!readToken_)
        co_return QString();
    co_return co_await readToken_();
}

QCoro::Task<void> SocketClient::_setToken(QString token)
{
    if (writeToken_)
        co_await writeToken_(std::move(token));
}

// Runs from a socket listener without being awaited: whatever fails is logged here.
QCoro::Task<void> SocketClient::renewToken(TokenWriter writeToken, QJsonValue message)
{
    try {
        if (!message.isObject())
            co_return;
        const QJsonValue token = message.toObject().value(QLatin1String("token"));
        if (JsonReader::isAbsent(token))
            co_return;
        const QString text = JsonReader::toText(token, QStringLiteral("updateAccessToken.token"));
        if (writeToken)
            co_await writeToken(text);
        Logger::info(QStringLiteral("sync: the access token was renewed"));
    } catch (...) {
        Logger::error(QStringLiteral("sync: renewing the access token failed"), std::current_exception());
    }
}
