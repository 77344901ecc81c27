#pragma once

#include "data/datasources/remote/socket/socket_io_socket.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

// Opens the service's socket.io channel with the user's access token and follows the
// server's token renewals. At most one connection is open: every connect destroys the
// previous socket first.
class SocketClient {
public:
    // Reads the "accessToken" cookie for the service ("" when there is none).
    using TokenReader = std::function<QCoro::Task<QString>()>;
    // Replaces the "accessToken" cookie; completes when the cookie store has saved it.
    using TokenWriter = std::function<QCoro::Task<void>(QString token)>;
    using Query = QList<std::pair<QString, QString>>;

    SocketClient(QString baseUrl, TokenReader readToken, TokenWriter writeToken);
    virtual ~SocketClient();
    SocketClient(const SocketClient &) = delete;
    SocketClient &operator=(const SocketClient &) = delete;

    // Opens a socket on <base URL>/sync with the query and "token" added. Completes
    // when the socket is created and its own listeners are bound; connecting goes on
    // in the background. A failing token read reaches the caller.
    QCoro::Task<std::shared_ptr<SocketIoSocket>> connect(Query query);
    // The socket of the latest connect; null before the first.
    const std::shared_ptr<SocketIoSocket> &socket() const { return socket_; }
    const QString &baseUrl() const { return baseUrl_; }

    // Timings and reconnection of the sockets made from now on (tests shorten them).
    // The address, query and Engine.IO version are always set by connect.
    void setSocketOptions(SocketIoOptions options) { socketOptions_ = std::move(options); }

protected:
    QCoro::Task<QString> _getToken();
    QCoro::Task<void> _setToken(QString token);

private:
    static QCoro::Task<void> renewToken(TokenWriter writeToken, QJsonValue message);

    QString baseUrl_;
    TokenReader readToken_;
    TokenWriter writeToken_;
    SocketIoOptions socketOptions_;
    std::shared_ptr<SocketIoSocket> socket_;
};
