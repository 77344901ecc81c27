#pragma once

#include "data/core/ordered_json.h"
#include "data/datasources/remote/socket/engine_io_packet.h"
#include "data/datasources/remote/socket/socket_io_packet.h"
#include "data/datasources/remote/socket/utf8_chunks.h"
#include "domain/core/sync_socket.h"

#include <QFuture>
#include <QPromise>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QObject;
class QTimer;
class QWebSocket;

struct SocketIoOptions {
    // The service address with the namespace as its path ("http://host/sync").
    QUrl url;
    // Sent in the query of the websocket URL, in this order.
    QList<std::pair<QString, QString>> query;
    // Query values that are credentials: they never appear in a log line or an error text.
    QStringList secretQueryKeys = {QStringLiteral("token")};
    int engineIoVersion = 4; // 3 or 4
    QString path = QStringLiteral("/socket.io/");
    bool reconnection = true;
    std::chrono::milliseconds reconnectionDelay{1000};
    std::chrono::milliseconds reconnectionDelayMax{5000};
    double randomizationFactor = 0.5;
    // From opening the websocket to the server's open packet; "connect_timeout" after it.
    std::chrono::milliseconds timeout{20000};
};

// One socket.io connection to one namespace over the websocket transport only, with
// its own Engine.IO session (a new connection per socket, never a shared one).
//
// Beside the server's events it reports to its listeners:
//   "connect"          the namespace accepted the connection (again after a reconnect);
//   "connect_error"    the connection failed or the namespace refused it (the server's
//                      data, or {"message": ...});
//   "connect_timeout"  no open packet within the time-out;
//   "disconnect"       an established connection ended (the reason text: "transport
//                      close", "ping timeout", "io server disconnect", "io client disconnect").
// A connection lost for any other reason than a server disconnect or a refused
// namespace is opened again after a growing delay, until destroy(). Events emitted
// while not connected are held and sent once connected.
class SocketIoSocket final : public SyncSocket, public std::enable_shared_from_this<SocketIoSocket> {
public:
    // Starts connecting at once.
    static std::shared_ptr<SocketIoSocket> create(SocketIoOptions options);
    ~SocketIoSocket() override;
    SocketIoSocket(const SocketIoSocket &) = delete;
    SocketIoSocket &operator=(const SocketIoSocket &) = delete;

    QString userId() const override;
    bool isConnected() const override;
    void emit(const QString &event, const QJsonValue &data) override;
    void on(const QString &event, Handler handler) override;
    void destroy() override;
    void dispose() override;

    // The same as emit, with the keys of objects sent in the order they were built.
    void emitOrdered(const QString &event, const OrderedJson &data);
    // The same with the argument written as JSON text (UTF-8) by writeArgument, straight
    // into the frame: an argument of many megabytes is never held twice. Not called when
    // the socket is closed.
    using ArgumentWriter = std::function<void(Utf8Chunks &out)>;
    void emitWritten(const QString &event, const ArgumentWriter &writeArgument);
    // The same with the frame built on a worker thread, for an argument of megabytes
    // that would hold the UI thread for a long turn: writeArgument owns everything it
    // writes and touches nothing of this thread (no QObject, no store, no socket).
    // Frames emitted after it, of any kind, go out after it. The future finishes once
    // the frame is sent or held for the connection, or dropped as emitWritten drops
    // one (the socket closed meanwhile); it ends with the exception writeArgument
    // threw, and then nothing is sent.
    QFuture<void> emitWrittenAside(const QString &event, ArgumentWriter writeArgument);
    QString nsp() const { return nsp_; }
    // The Engine.IO session of the current connection; empty while there is none.
    QString sessionId() const { return sessionId_; }
    bool isDestroyed() const { return destroyed_; }
    int engineIoVersion() const { return options_.engineIoVersion; }
    // Replaces every secret query value in the text, for log lines and error texts.
    QString redact(QString text) const;

private:
    enum class State { idle, opening, open, connected, closed };

    explicit SocketIoSocket(SocketIoOptions options);
    void openTransport();
    void closeTransport();
    QUrl transportUrl() const;
    using Reading = QFuture<std::optional<SocketIoMessage>>;
    struct BuiltFrame {
        QString frame;
        std::exception_ptr failure;
    };
    // What the websocket reported, kept until it is handled.
    struct Inbound {
        enum class Kind { frame, binaryFrame, down };
        Kind kind;
        QString text; // the frame, or the reason the transport went down
        // A large message frame being read on a worker thread; its text went with it.
        Reading reading = {};
    };
    void receive(Inbound inbound);
    void scheduleDrain();
    void drainInbox();
    void readAside(Inbound &inbound);
    void onFrame(QString frame);
    void onBinaryFrame();
    void onEnginePacket(EngineIoPacket packet);
    void onMessage(const std::optional<SocketIoMessage> &message);
    void onReadMessage(Reading reading);
    void noteServerTraffic();
    void onHandshake(const QString &data);
    void onSocketIoPacket(const SocketIoMessage &packet);
    void onTransportDown(const QString &reason);
    void onConnectTimeout();
    void onPingTimer();
    void resetHeartbeat(std::chrono::milliseconds timeout);
    void stopTimers();
    void scheduleReconnect();
    void sendEngine(EngineIoPacketType type, const QString &data = {});
    void sendMessage(const QString &socketIoText);
    void sendPacket(const SocketIoPacket &packet);
    void flushBuffer();
    static QFuture<BuiltFrame> buildOnWorker(QString nsp, QString event, ArgumentWriter writeArgument);
    void deliver(QString frame);
    void drainOutbox();
    void dropOutbox();
    void dispatch(const QString &event, const QJsonValue &data);
    template <class F>
    auto guarded(F f);
    // Calls then on this thread when the future finishes, while the socket exists.
    template <class T>
    void whenFinished(const QFuture<T> &future, void (SocketIoSocket::*then)());

    SocketIoOptions options_;
    QString nsp_;
    QString userId_;
    State state_ = State::idle;
    bool destroyed_ = false;
    bool reconnect_ = true;
    int attempts_ = 0;
    int pendingAttachments_ = 0;
    int pingInterval_ = 25000;
    int pingTimeout_ = 20000;
    QString sessionId_;
    QList<QString> sendBuffer_; // whole Engine.IO frames
    // An emitted frame that waits for one before it still being built on a worker.
    struct Outbound {
        QString frame;
        QFuture<BuiltFrame> building = {}; // valid while built aside
        std::shared_ptr<QPromise<void>> sent = {};
    };
    std::deque<Outbound> outbox_;
    std::deque<Inbound> inbox_;
    bool drainScheduled_ = false;
    QHash<QString, QList<Handler>> handlers_;
    // Owns the websocket and the timers; released with deleteLater so that the socket
    // may be dropped from inside one of their signals.
    QObject *context_ = nullptr;
    QWebSocket *ws_ = nullptr;
    QTimer *connectTimer_ = nullptr;
    QTimer *pingTimer_ = nullptr;      // Engine.IO 3: when to send the next ping
    QTimer *heartbeatTimer_ = nullptr; // the server counts as gone when it fires
    QTimer *reconnectTimer_ = nullptr;
};
