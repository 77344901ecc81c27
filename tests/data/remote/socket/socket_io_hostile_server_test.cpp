#include "data/datasources/remote/socket/socket_io_socket.h"
#include "data/remote/socket/socket_recorder.h"
#include "data/remote/socket/sync_server_control.h"

#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A websocket server in the test process that opens the session with whatever
// handshake the test gives and accepts the namespace.
class HandshakeServer {
public:
    explicit HandshakeServer(QString handshake) : handshake_(std::move(handshake))
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            QWebSocket *ws = server_.nextPendingConnection();
            client_ = ws;
            QObject::connect(ws, &QWebSocket::textMessageReceived, [this, ws](const QString &message) {
                received_.append(message);
                if (message.startsWith(QLatin1String("40")))
                    ws->sendTextMessage(QStringLiteral("40/sync,{\"sid\":\"n1\"}"));
            });
            ws->sendTextMessage(QStringLiteral("0") + handshake_);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/sync").arg(server_.serverPort())); }
    void send(const QString &frame) { client_->sendTextMessage(frame); }

private:
    QString handshake_;
    QWebSocketServer server_{QStringLiteral("hostile"), QWebSocketServer::NonSecureMode};
    QWebSocket *client_ = nullptr;
    QStringList received_;
};

// Collects the warnings Qt prints while it lives (a timer started with a negative
// interval is one).
class WarningCapture {
public:
    WarningCapture()
    {
        warnings().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings().append(text);
        });
    }
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    static QStringList &warnings()
    {
        static QStringList list;
        return list;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

class SocketIoHostileServerTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(EngineIo, SocketIoHostileServerTest, ::testing::Values(3, 4),
                         [](const auto &info) { return "EIO" + std::to_string(info.param); });

// The largest timings a handshake may carry (2^31-1 ms each): their sum does not fit an
// int, and the heartbeat must still be a long wait rather than an overflow.
TEST_P(SocketIoHostileServerTest, LargestPingTimingsKeepTheConnectionUp)
{
    HandshakeServer server(
        QStringLiteral(R"({"sid":"s1","upgrades":[],"pingInterval":2147483647,"pingTimeout":2147483647})"));
    WarningCapture capture;
    SocketIoOptions o;
    o.url = server.url();
    o.query = {{"userId", "u1"}};
    o.engineIoVersion = GetParam();
    SocketRecorder recorder;
    auto socket = SocketIoSocket::create(o);
    recorder.listen(*socket);
    recorder.listen(*socket, {"hello"});
    ASSERT_TRUE(waitUntil([&] { return socket->isConnected(); })) << recorder.names().join(",").toStdString();

    server.send(QStringLiteral("2"));                            // a ping: the heartbeat starts again
    server.send(QStringLiteral("42/sync,[\"hello\",1]"));
    ASSERT_TRUE(waitUntil([&] { return recorder.count("hello") == 1; }));
    runFor(200);
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(recorder.names(), (QStringList{"connect", "hello"}));
    EXPECT_EQ(WarningCapture::warnings().filter(QStringLiteral("timer"), Qt::CaseInsensitive).join('\n').toStdString(), "")
        << "no timer was started with a broken interval";
    socket->destroy();
}

} // namespace
