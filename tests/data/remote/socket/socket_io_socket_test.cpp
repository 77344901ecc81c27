/*
 * Runs the socket against a separate test service and compares two views of each exchange: what
 * the listeners recorded on this side, and what the service reports through its control calls.
 * Every test but the last takes the protocol version, 3 or 4, as its parameter. waitUntil lets
 * events run until a condition holds, while runFor gives unwanted events time to show up before
 * their absence is checked. Work done on pool threads is observed through the global thread pool,
 * so those tests wait for it to become idle.
 */
#include "data/datasources/remote/socket/socket_io_socket.h"
#include "data/remote/socket/socket_recorder.h"
#include "data/remote/socket/sync_server_control.h"
#include "support/async.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

using namespace std::chrono_literals;

namespace {

const QString kSocketUser = QStringLiteral("65f1a2b3c4d5e6f708192a3b");

// Holds the test service still (SIGSTOP) and always lets it go on again.
class PausedServer {
public:
    // The pid must be positive, since kill with 0 would stop the test's own process group. Callers
    // assert that before they build this.
    explicit PausedServer(qint64 pid) : pid_(pid) { ::kill(pid_t(pid_), SIGSTOP); }
    // A failed ASSERT returns from the test at once, and without this the service would stay
    // stopped.
    ~PausedServer() { resume(); }
    void resume()
    {
        // Clearing the pid afterwards makes a second call harmless: the destructor following an
        // explicit resume() must not signal process 0, which means the whole group.
        if (pid_ > 0)
            ::kill(pid_t(pid_), SIGCONT);
        pid_ = 0;
    }

private:
    qint64 pid_;
};

// Starts a service for each test and builds sockets that speak the protocol version given by the
// parameter.
class SocketIoSocketTest : public ::testing::TestWithParam<int> {
protected:
    // Heartbeats of 300 ms, so that the tests of the heartbeat take a second or two.
    SocketIoSocketTest() : SocketIoSocketTest({"--ping-interval", "300", "--ping-timeout", "300"}) {}
    // Lets a derived fixture start the service with other arguments, since the server is already
    // running by the time SetUp checks it.
    explicit SocketIoSocketTest(QStringList serverArguments) : server(std::move(serverArguments)) {}

    // A fatal failure in SetUp keeps the test body from running, so a service that did not start
    // is reported with its own errors instead of a string of timeouts.
    void SetUp() override { ASSERT_TRUE(server.isRunning()) << server.errors().toStdString(); }

    SocketIoOptions options(const QString &token, const QString &userId = kSocketUser) const
    {
        SocketIoOptions o;
        o.url = QUrl(server.baseUrl() + "/sync");
        // The order of the pairs counts: the service reports the query keys in the order received,
        // and the first test compares them.
        o.query = {{"userId", userId}, {"token", token}};
        o.engineIoVersion = GetParam();
        // With delays of 100 to 200 ms, a wait of 500 or 600 ms leaves room for several attempts.
        // Tests that claim nothing reconnects rely on that, so raising these values would weaken
        // them.
        o.reconnectionDelay = 100ms;
        o.reconnectionDelayMax = 200ms;
        return o;
    }
    // Returns a socket that has reported its first "connect". Failure is recorded with EXPECT
    // because ASSERT cannot be used in a function that returns a value, so the caller gets the
    // socket even then.
    std::shared_ptr<SocketIoSocket> connected(SocketRecorder &recorder)
    {
        auto socket = SocketIoSocket::create(options(control.token(kSocketUser)));
        // Listening after create() is early enough, because the connection needs the event loop,
        // which first runs in the wait below.
        recorder.listen(*socket);
        EXPECT_TRUE(waitUntil([&] { return recorder.count("connect") == 1; })) << recorder.names().join(",").toStdString();
        return socket;
    }

    // Must stay ahead of the control object, which is built from it.
    TestServer server;
    SyncServerControl control{server};
};

INSTANTIATE_TEST_SUITE_P(EngineIo, SocketIoSocketTest, ::testing::Values(3, 4),
                         [](const auto &info) { return "EIO" + std::to_string(info.param); });

// Messages of several megabytes, with the service's own heartbeat: the test's calls that
// send them hold the event loop while they go (far longer under the sanitizers than the
// 300 ms heartbeat of the other tests allows).
class SocketIoLargeMessageTest : public SocketIoSocketTest {
protected:
    SocketIoLargeMessageTest() : SocketIoSocketTest(QStringList{}) {}
};

INSTANTIATE_TEST_SUITE_P(EngineIo, SocketIoLargeMessageTest, ::testing::Values(3, 4),
                         [](const auto &info) { return "EIO" + std::to_string(info.param); });

TEST_P(SocketIoSocketTest, ConnectsWithTheQueryAndSurvivesManyPingIntervals)
{
    const QString token = control.token(kSocketUser);
    SocketRecorder recorder;
    auto socket = SocketIoSocket::create(options(token));
    recorder.listen(*socket);
    EXPECT_EQ(socket->nsp(), "/sync");
    EXPECT_EQ(socket->userId(), kSocketUser);
    EXPECT_FALSE(socket->isConnected());

    ASSERT_TRUE(waitUntil([&] { return socket->isConnected(); }));
    const QString session = socket->sessionId();
    EXPECT_FALSE(session.isEmpty());

    const QJsonArray connections = control.connections();
    ASSERT_EQ(connections.size(), 1);
    const QJsonObject c = connections.at(0).toObject();
    EXPECT_EQ(c.value("protocol").toInt(), GetParam());
    EXPECT_EQ(c.value("userId").toString(), kSocketUser);
    EXPECT_EQ(c.value("query").toObject().value("token").toString(), token);
    // The caller's pairs come first and in their own order, followed by the two the client adds.
    EXPECT_EQ(c.value("keys").toArray(), (QJsonArray{"userId", "token", "EIO", "transport"}));
    EXPECT_EQ(c.value("query").toObject().value("transport").toString(), "websocket");

    // Seven intervals of 300 ms: a client that pings (3) or answers pings (4) the wrong
    // way round is dropped after 600 ms.
    runFor(2100);
    EXPECT_TRUE(socket->isConnected());
    // The same session id rules out a drop with a quick reconnect in between, which isConnected()
    // alone would not reveal.
    EXPECT_EQ(socket->sessionId(), session);
    EXPECT_EQ(recorder.names(), QStringList{"connect"});
    ASSERT_EQ(control.connections().size(), 1);
    EXPECT_TRUE(control.connections().at(0).toObject().value("connected").toBool());
}

TEST_P(SocketIoSocketTest, ServerEventsReachEveryListenerOfTheirNameInOrder)
{
    SocketRecorder recorder;
    auto socket = connected(recorder);
    SocketRecorder events;
    events.listen(*socket, {"updateAccessToken", "error", "pulled"});
    int second = 0;
    // A second listener for a name that already has one: both must be called, once for each event.
    socket->on("pulled", [&](const QJsonValue &) { ++second; });

    const QJsonObject pulled{{"timestamp", 1715000000123LL}, {"schemaVersion", "1.0.0"}, {"changes", QJsonObject{}}};
    EXPECT_EQ(control.emitEvent("updateAccessToken", QJsonObject{{"token", "t2"}}), 1);
    EXPECT_EQ(control.emitEvent("error", "boom"), 1);
    EXPECT_EQ(control.emitEvent("pulled", pulled), 1);
    EXPECT_EQ(control.emitEvent("unheard", 1), 1);
    control.post("/__test/sync/emit", QJsonObject{{"event", "updateAccessToken"}}); // no argument

    // Five events are emitted but four arrive here, since nobody listens for "unheard".
    ASSERT_TRUE(waitUntil([&] { return events.all().size() == 4; }));
    EXPECT_EQ(events.names(), (QStringList{"updateAccessToken", "error", "pulled", "updateAccessToken"}));
    EXPECT_EQ(events.all().at(0).second, QJsonObject({{"token", "t2"}}));
    EXPECT_EQ(events.all().at(1).second, "boom");
    EXPECT_EQ(recorder.last("error"), "boom");
    EXPECT_EQ(events.all().at(2).second, pulled);
    // 1715000000123 needs more than 32 bits, so this also shows that the number was not narrowed
    // on its way.
    EXPECT_EQ(events.all().at(2).second.toObject().value("timestamp").toInteger(), 1715000000123LL);
    // An event without an argument calls its listeners with a null value instead of skipping them.
    EXPECT_TRUE(events.all().at(3).second.isNull());
    EXPECT_EQ(second, 1);
    // A server event named "error" is an event, not a failure of the connection.
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(recorder.names(), (QStringList{"connect", "error"}));
}

// A pulled answer of about the given size in JSON, slow to read: many small objects,
// and text with characters that are escaped or not ASCII.
QJsonObject largePulled(int bytes)
{
    QJsonArray pages;
    // Each entry is reckoned as 40 bytes, so the loop stops at bytes / 40 entries, rounded up: 300
    // << 10 is 307200 bytes and gives 7680 of them.
    for (int i = 0; pages.size() * 40 < bytes; ++i)
        pages.append(QJsonObject{{"id", i}, {"t", QStringLiteral("Zeile \"%1\" ä\n").arg(i)}});
    return QJsonObject{{"timestamp", 1715000000123LL}, {"changes", QJsonObject{{"pages", pages}}}};
}

TEST_P(SocketIoLargeMessageTest, LargeMessagesAreHandledInTheOrderTheyCameWithTheSmallOnesBetween)
{
    // The first takes the longest to read; each later one arrives while it is read.
    const QJsonObject first = largePulled(4 << 20);
    const QJsonObject second = largePulled(300 << 10);
    SocketRecorder recorder;
    auto socket = connected(recorder);
    SocketRecorder events;
    events.listen(*socket, {"pulled", "updateAccessToken"});
    EXPECT_EQ(control.emitEvent("pulled", first), 1);
    EXPECT_EQ(control.emitEvent("updateAccessToken", QJsonObject{{"token", "t1"}}), 1);
    EXPECT_EQ(control.emitEvent("pulled", second), 1);
    EXPECT_EQ(control.emitEvent("updateAccessToken", QJsonObject{{"token", "t2"}}), 1);

    ASSERT_TRUE(waitUntil([&] { return events.all().size() == 4; }, 15000)) << events.names().join(",").toStdString();
    // Delivery follows arrival, not the end of reading. If each message were handled as soon as it
    // was ready, the tiny token event would overtake the large one before it.
    EXPECT_EQ(events.names(), (QStringList{"pulled", "updateAccessToken", "pulled", "updateAccessToken"}));
    EXPECT_EQ(events.all().at(0).second, first);
    EXPECT_EQ(events.all().at(1).second, QJsonObject({{"token", "t1"}}));
    EXPECT_EQ(events.all().at(2).second, second);
    EXPECT_EQ(events.all().at(3).second, QJsonObject({{"token", "t2"}}));
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(recorder.names(), QStringList{"connect"});
}

TEST_P(SocketIoLargeMessageTest, ALargeMessageBeingReadWhenTheSocketClosesIsNeverHandled)
{
    // The two ways of closing differ in what the listeners see: dispose() reports a "disconnect",
    // destroy() says nothing.
    const struct {
        const char *name;
        void (*close)(SocketIoSocket &);
        QStringList events;
    } cases[] = {
        {"destroy", [](SocketIoSocket &s) { s.destroy(); }, {"connect"}},
        {"dispose", [](SocketIoSocket &s) { s.dispose(); }, {"connect", "disconnect"}},
    };
    const QJsonObject pulled = largePulled(5 << 20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SocketRecorder recorder;
        auto socket = connected(recorder);
        SocketRecorder events;
        events.listen(*socket, {"pulled"});
        ASSERT_EQ(control.emitEvent("pulled", pulled), 1);
        // Closed while a worker reads it: nothing of it is handled, now or later.
        ASSERT_TRUE(waitUntil([&] {
            // The second condition ends the wait if the message was read too fast to be caught in
            // progress. The check below then fails with a clear message instead of a timeout.
            return QThreadPool::globalInstance()->activeThreadCount() > 0 || events.count("pulled") > 0;
        }, 15000));
        ASSERT_EQ(events.count("pulled"), 0) << "read before the socket could be closed";
        c.close(*socket);
        // Once the worker is idle its result may still be queued for this thread, so the loop runs
        // on for a while before the absence is checked.
        EXPECT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 15000));
        runFor(300);
        EXPECT_TRUE(events.all().isEmpty());
        EXPECT_EQ(recorder.names(), c.events);
        socket.reset(); // dropped too, as the sync does after closing it
        runFor(100);
    }
}

// A JSON string argument of about the given size, with characters that are escaped or
// not ASCII, written in pieces as the sync writes its push.
SocketIoSocket::ArgumentWriter textArgument(int bytes)
{
    // The writer captures nothing but the size, so each run gives the same text. The tests depend
    // on it: one run produces the expected value, others the frames that are sent.
    return [bytes](Utf8Chunks &out) {
        out.append("\"");
        for (int i = 0, written = 0; written < bytes; ++i) {
            // The pieces are JSON text, so quotes and line breaks are already escaped here. Size
            // is counted in UTF-8 bytes, where ä takes two and the emoji four, and the total may
            // overshoot by part of one piece.
            const QByteArray piece = QStringLiteral("Zeile \\\"%1\\\" ä 😀\\n").arg(i).toUtf8();
            out.append(piece);
            written += int(piece.size());
        }
        out.append("\"");
    };
}

QString textOf(const SocketIoSocket::ArgumentWriter &write)
{
    Utf8Chunks json;
    write(json);
    // Decodes the written JSON back to plain text for comparison with what the service received.
    // The brackets make the bare string a document that QJsonDocument accepts.
    return QJsonDocument::fromJson("[" + json.takeString().toUtf8() + "]").array().at(0).toString();
}

// Turns the future into a task that awaitTask can run. An exception stored in the future is thrown
// again at the co_await, which is how the tests get hold of it.
QCoro::Task<void> awaitSent(QFuture<void> sent)
{
    co_await sent;
}

TEST_P(SocketIoLargeMessageTest, FramesBuiltAsideGoOutAsTheyAreAndBeforeEverythingEmittedAfterThem)
{
    const auto large = textArgument(4 << 20);
    const QString largeText = textOf(large);
    for (const bool whileConnecting : {false, true}) {
        SCOPED_TRACE(whileConnecting ? "emitted while connecting" : "emitted while connected");
        // Both passes share one service, so events left from the first would satisfy the count of
        // four in the second.
        control.del("/__test/sync/events");
        SocketRecorder recorder;
        std::shared_ptr<SocketIoSocket> socket;
        if (whileConnecting)
            socket = SocketIoSocket::create(options(control.token(kSocketUser)));
        else
            socket = connected(recorder);
        // One event name throughout: the service logs every other event as it reads it,
        // "push" and "pull" a moment later.
        const QFuture<void> sent = socket->emitWrittenAside("note", large);
        // Three further emits, one for each way of sending, follow while the large frame may still
        // be in the making. The small frame is ready long before it but has to wait its turn.
        socket->emitOrdered("note", OrderedJsonObject{{"n", qint64(1)}});
        const QFuture<void> small = socket->emitWrittenAside("note", [](Utf8Chunks &out) { out.append("2"); });
        socket->emit("note", 3);

        ASSERT_TRUE(waitUntil([&] { return control.events("note").size() == 4; }, 15000));
        const QJsonArray notes = control.events("note");
        EXPECT_EQ(notes.at(0)["data"].toString(), largeText);
        EXPECT_EQ(notes.at(1)["data"], QJsonObject({{"n", 1}}));
        EXPECT_EQ(notes.at(2)["data"], 2);
        EXPECT_EQ(notes.at(3)["data"], 3);
        // By the time the service has all four events, the futures of both frames built aside must
        // have completed.
        EXPECT_TRUE(sent.isFinished());
        EXPECT_TRUE(small.isFinished());
        EXPECT_TRUE(socket->isConnected());
        socket->destroy();
    }
}

// Holds a worker inside the writer until the test lets it go (at the latest when the
// test's scope ends); shared with the worker, which may outlive a failed test.
struct Gate {
    QSemaphore semaphore;
    std::atomic<bool> reached{false};
    std::atomic<bool> opened{false};
    void wait()
    {
        // Set before blocking, so that the test knows the worker is inside the writer and will
        // stay there.
        reached = true;
        semaphore.acquire();
    }
    void open()
    {
        // Only the first call releases. The test opens the gate itself and the scope guard opens
        // it again at the end.
        if (!opened.exchange(true))
            semaphore.release();
    }
};

TEST_P(SocketIoLargeMessageTest, AFrameBeingBuiltWhenTheSocketClosesIsNeverSent)
{
    // Takes the shared pointer by reference, because the third case closes the socket by giving up
    // the pointer itself.
    const struct {
        const char *name;
        void (*close)(std::shared_ptr<SocketIoSocket> &);
    } cases[] = {
        {"destroy", [](std::shared_ptr<SocketIoSocket> &s) { s->destroy(); }},
        {"dispose", [](std::shared_ptr<SocketIoSocket> &s) { s->dispose(); }},
        {"last reference dropped", [](std::shared_ptr<SocketIoSocket> &s) { s.reset(); }},
    };
    const auto large = textArgument(1 << 20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        control.del("/__test/sync/events");
        SocketRecorder recorder;
        auto socket = connected(recorder);
        const auto gate = std::make_shared<Gate>();
        // A scope guard, not an owner: its deleter opens the gate and frees nothing. It is
        // declared after the shared pointer, so it runs while the gate still exists, and a failed
        // ASSERT cannot leave the worker blocked.
        const std::unique_ptr<Gate, void (*)(Gate *)> opensAtTheEnd(gate.get(), [](Gate *g) { g->open(); });
        // The lambda holds its own reference to the gate, which keeps it alive for a worker that
        // finishes after the test has returned.
        const QFuture<void> sent = socket->emitWrittenAside("push", [gate, large](Utf8Chunks &out) {
            gate->wait();
            large(out);
        });
        socket->emit("note", 1); // waits behind it
        ASSERT_TRUE(waitUntil([&] { return gate->reached.load(); }));
        c.close(socket);
        // Opened after the close, so the writer completes its frame for a socket that is already
        // gone.
        gate->open();
        EXPECT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 15000));
        runFor(300);
        // Checks all event names at once: neither the frame nor the note queued behind it may
        // arrive.
        EXPECT_TRUE(control.events().isEmpty());
        // Dropped as an emit on a closed socket is: no failure.
        ASSERT_TRUE(sent.isFinished());
        EXPECT_NO_THROW(awaitTask(awaitSent(sent)));
        socket.reset();
        runFor(100);
    }
}

TEST_P(SocketIoSocketTest, AWriterThatFailsOnItsWorkerFailsItsFrameOnlyAndTheRestGoOut)
{
    SocketRecorder recorder;
    auto socket = connected(recorder);
    // Writes part of the document before throwing, so the test would notice if the unfinished text
    // were sent.
    const QFuture<void> sent = socket->emitWrittenAside("push", [](Utf8Chunks &out) {
        out.append("\"half a document");
        throw std::runtime_error("cannot write the document");
    });
    socket->emit("note", 1);
    // The note was queued behind the failed frame, so its arrival shows that the failure did not
    // block the queue.
    ASSERT_TRUE(waitUntil([&] { return control.events("note").size() == 1; }));
    runFor(200);
    EXPECT_TRUE(control.events("push").isEmpty());
    EXPECT_EQ(control.events().size(), 1);
    // The exception reaches whoever awaits the frame, on this thread.
    ASSERT_TRUE(sent.isFinished());
    // One future carries the failure to its caller. The connection and its listeners hear nothing
    // of it, as the last two checks confirm.
    EXPECT_THROW(awaitTask(awaitSent(sent)), std::runtime_error);
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(recorder.names(), QStringList{"connect"});
}

TEST_P(SocketIoSocketTest, EventsEmittedWhileConnectingGoOutOnceConnected)
{
    const QString token = control.token(kSocketUser);
    auto socket = SocketIoSocket::create(options(token));
    SocketRecorder recorder;
    recorder.listen(*socket, {"pulled", "connect"});
    socket->emitOrdered("pull", OrderedJsonObject{{"userId", kSocketUser}, {"lastPulledAt", qint64(0)},
                                                  {"schemaVersion", QString("1.0.0")}});
    socket->emit("note", QJsonObject{{"n", 1}});
    // Confirms that both emits above really happened before the connection was up. Otherwise the
    // test would prove nothing about the queue.
    ASSERT_FALSE(socket->isConnected());

    ASSERT_TRUE(waitUntil([&] { return recorder.count("pulled") == 1; }));
    EXPECT_EQ(recorder.names().first(), "connect");
    const QJsonArray pulls = control.events("pull");
    ASSERT_EQ(pulls.size(), 1);
    // emitOrdered sends the keys as they were given. A QJsonObject would have sorted them to
    // lastPulledAt, schemaVersion, userId.
    EXPECT_EQ(pulls.at(0)["keys"].toArray(), (QJsonArray{"userId", "lastPulledAt", "schemaVersion"}));
    EXPECT_EQ(pulls.at(0)["protocol"].toInt(), GetParam());
    // Waited for separately, because the answer to the pull may arrive before the service has
    // recorded the note.
    ASSERT_TRUE(waitUntil([&] { return control.events("note").size() == 1; }));
    EXPECT_EQ(control.events("note").at(0)["data"], QJsonObject({{"n", 1}}));
}

TEST_P(SocketIoSocketTest, RefusedTokenReportsConnectErrorOnceAndStops)
{
    struct Case {
        const char *what;
        QString token;
        QString userId;
    };
    // A valid token, but issued for someone else, so the third case fails on the mismatch and not
    // on the token itself.
    const QString other = control.token("0123456789abcdef01234567");
    const Case cases[] = {
        {"unknown token", "not-a-token", kSocketUser},
        {"empty token", "", kSocketUser},
        {"token of another user", other, kSocketUser},
    };
    for (const Case &c : cases) {
        SocketRecorder recorder;
        auto socket = SocketIoSocket::create(options(c.token, c.userId));
        recorder.listen(*socket);
        ASSERT_TRUE(waitUntil([&] { return recorder.count("connect_error") == 1; })) << c.what;
        const QJsonValue error = recorder.last("connect_error");
        // The error is an object with a message in one protocol version and plain text in the
        // other, so both forms are unpacked here.
        const QString message = error.isObject() ? error["message"].toString() : error.toString();
        EXPECT_FALSE(message.isEmpty()) << c.what;
        runFor(500); // time for several reconnection attempts, were there any
        EXPECT_EQ(recorder.names(), QStringList{"connect_error"}) << c.what;
        EXPECT_FALSE(socket->isConnected()) << c.what;
    }
    EXPECT_TRUE(control.connections().isEmpty());
}

TEST_P(SocketIoSocketTest, DroppedConnectionReportsDisconnectAndConnectsAgain)
{
    SocketRecorder recorder;
    auto socket = connected(recorder);
    const QString firstSession = socket->sessionId();

    EXPECT_EQ(control.drop("transport"), 1);
    ASSERT_TRUE(waitUntil([&] { return recorder.count("disconnect") == 1; }));
    EXPECT_EQ(recorder.last("disconnect"), "transport close");
    ASSERT_TRUE(waitUntil([&] { return recorder.count("connect") == 2; }));
    EXPECT_TRUE(socket->isConnected());
    // A new id shows that this is a fresh session and not the old one carried on.
    EXPECT_NE(socket->sessionId(), firstSession);
    EXPECT_EQ(control.liveConnections().size(), 1);

    // The new connection carries events both ways.
    SocketRecorder answers;
    answers.listen(*socket, {"pulled"});
    socket->emitOrdered("pull", OrderedJsonObject{{"userId", kSocketUser}, {"lastPulledAt", qint64(0)},
                                                  {"schemaVersion", QString("1.0.0")}});
    EXPECT_TRUE(waitUntil([&] { return answers.count("pulled") == 1; }));
}

TEST_P(SocketIoSocketTest, ServerDisconnectIsFinal)
{
    SocketRecorder recorder;
    auto socket = connected(recorder);
    // Unlike the lost transport in the test above, a disconnect sent by the server must not lead
    // to another attempt.
    EXPECT_EQ(control.drop("server"), 1);
    ASSERT_TRUE(waitUntil([&] { return recorder.count("disconnect") == 1; }));
    EXPECT_EQ(recorder.last("disconnect"), "io server disconnect");
    // Three times the longest reconnection delay of 200 ms.
    runFor(600);
    EXPECT_EQ(recorder.names(), (QStringList{"connect", "disconnect"}));
    EXPECT_FALSE(socket->isConnected());
    EXPECT_TRUE(control.liveConnections().isEmpty());
}

TEST_P(SocketIoSocketTest, DestroyClosesTheConnectionAndSilencesEveryListener)
{
    SocketRecorder recorder;
    auto socket = connected(recorder);
    SocketRecorder events;
    events.listen(*socket, {"pulled"});

    socket->destroy();
    EXPECT_TRUE(socket->isDestroyed());
    EXPECT_FALSE(socket->isConnected());
    ASSERT_TRUE(waitUntil([&] { return control.liveConnections().isEmpty(); }));
    // Tries both directions on the destroyed socket, an event from the service and an emit from
    // this side. Neither may get through or fail.
    control.emitEvent("pulled", QJsonObject{});
    socket->emit("note", QJsonObject{});
    runFor(600);
    EXPECT_EQ(recorder.names(), QStringList{"connect"}); // no disconnect, no reconnect
    EXPECT_TRUE(events.all().isEmpty());
    // The service's list keeps closed connections too, so a count of 1 means that no second one
    // was ever made.
    EXPECT_EQ(control.connections().size(), 1);
    EXPECT_TRUE(control.events("note").isEmpty());

    // Destroyed while still connecting: nothing ever connects.
    SocketRecorder early;
    auto second = SocketIoSocket::create(options(control.token(kSocketUser)));
    early.listen(*second);
    // Destroyed before the event loop has run again, so the attempt is given up before any event
    // could be reported.
    second->destroy();
    runFor(600);
    EXPECT_TRUE(early.all().isEmpty());
    EXPECT_EQ(control.connections().size(), 1);
}

TEST_P(SocketIoSocketTest, DisposeLeavesTheNamespaceAndForgetsListeners)
{
    SocketRecorder recorder;
    auto socket = connected(recorder);
    socket->dispose();
    // Checked without waiting: dispose() reports the disconnect before it returns, ahead of
    // forgetting the listeners.
    EXPECT_EQ(recorder.last("disconnect"), "io client disconnect");
    ASSERT_TRUE(waitUntil([&] { return control.liveConnections().isEmpty(); }));
    // The service saw the client leave the namespace explicitly, which it tells apart from a
    // connection that just breaks off.
    EXPECT_EQ(control.connections().at(0)["reason"].toString(), "client namespace disconnect");

    // Listeners added afterwards are never called either.
    int calls = 0;
    socket->on("connect", [&](const QJsonValue &) { ++calls; });
    runFor(500);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recorder.names(), (QStringList{"connect", "disconnect"}));
}

TEST_P(SocketIoSocketTest, ListenerMayDropTheLastReferenceToItsSocket)
{
    SocketRecorder recorder;
    auto socket = SocketIoSocket::create(options(control.token(kSocketUser)));
    std::weak_ptr<SocketIoSocket> weak = socket;
    recorder.listen(*socket);
    // Moving the pointer leaves the holder with the only strong reference. The socket keeps the
    // listener below, which keeps the holder, so they form a ring that lasts until the listener
    // resets the holder from inside its own call.
    auto holder = std::make_shared<std::shared_ptr<SocketIoSocket>>(std::move(socket));
    (*holder)->on("connect", [holder](const QJsonValue &) { holder->reset(); });
    // Expiry proves that the socket was really destroyed. The object must survive until the
    // running listener has returned, even though its last owner is already gone.
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    runFor(300); // the websocket goes away after the listener returned
    EXPECT_EQ(recorder.names(), QStringList{"connect"});
    EXPECT_TRUE(waitUntil([&] { return control.liveConnections().isEmpty(); }));
}

TEST_P(SocketIoSocketTest, SilentServerIsFoundByTheHeartbeatAndTheSocketConnectsAgain)
{
    const qint64 pid = control.get("/__test/sync/info")["pid"].toInteger();
    // Pid 0 would make the pause below stop the test's own process group.
    ASSERT_GT(pid, 0);
    SocketRecorder recorder;
    auto socket = connected(recorder);
    {
        PausedServer paused(pid);
        // pingInterval + pingTimeout is 600 ms in both directions of the heartbeat.
        ASSERT_TRUE(waitUntil([&] { return recorder.count("disconnect") == 1; }, 3000));
        // The reason has to name the heartbeat. A stopped process closes nothing, so its silence
        // is the one sign the client gets.
        EXPECT_EQ(recorder.last("disconnect"), "ping timeout");
        EXPECT_FALSE(socket->isConnected());
    }
    // The pause ends with the block above, and from then on the service can answer the socket's
    // next attempt.
    ASSERT_TRUE(waitUntil([&] { return recorder.count("connect") == 2; }, 10000)) << recorder.names().join(",").toStdString();
    EXPECT_TRUE(socket->isConnected());
}

TEST_P(SocketIoSocketTest, ConnectTimeoutWhenTheServerNeverOpensTheSession)
{
    const qint64 pid = control.get("/__test/sync/info")["pid"].toInteger();
    ASSERT_GT(pid, 0);
    SocketRecorder recorder;
    std::shared_ptr<SocketIoSocket> socket;
    SocketIoOptions o = options(control.token(kSocketUser));
    o.timeout = 300ms;
    {
        PausedServer paused(pid);
        // The paused server still accepts TCP connections; it never answers them.
        socket = SocketIoSocket::create(o);
        recorder.listen(*socket);
        // At least one, because further attempts may also time out while the service is held.
        ASSERT_TRUE(waitUntil([&] { return recorder.count("connect_timeout") >= 1; }, 3000));
        // The event carries the configured limit in milliseconds.
        EXPECT_EQ(recorder.last("connect_timeout").toInteger(), 300);
        EXPECT_EQ(recorder.count("connect"), 0);
    }
    EXPECT_TRUE(waitUntil([&] { return recorder.count("connect") == 1; }, 10000))
        << recorder.names().join(",").toStdString();
}

TEST(SocketIoSocketUnreachableTest, ConnectErrorsRepeatWithBackOffUntilDestroyed)
{
    // Listening briefly makes the system pick a free port. Once closed it refuses connections, so
    // the attempts fail at once and need no timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more

    SocketIoOptions o;
    o.url = QUrl(QStringLiteral("http://127.0.0.1:%1/sync").arg(port));
    o.query = {{"userId", kSocketUser}, {"token", "secret-token-value"}};
    o.reconnectionDelay = 50ms;
    o.reconnectionDelayMax = 100ms;
    SocketRecorder recorder;
    auto socket = SocketIoSocket::create(o);
    recorder.listen(*socket);
    // Three errors mean that at least two retries followed the first failure without any help from
    // the test.
    ASSERT_TRUE(waitUntil([&] { return recorder.count("connect_error") >= 3; }));
    EXPECT_EQ(recorder.count("connect"), 0);
    // The token is part of the query, so an error text that quoted the whole address would leak it
    // into logs.
    EXPECT_FALSE(recorder.last("connect_error")["message"].toString().contains("secret-token-value"));

    socket->destroy();
    // Counted after destroy(). The 400 ms that follow are four times the longest delay, so a retry
    // timer left running would raise the number.
    const int errors = recorder.count("connect_error");
    runFor(400);
    EXPECT_EQ(recorder.count("connect_error"), errors);
}

} // namespace
