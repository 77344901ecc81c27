/*
 * Runs SyncClient against a test server and checks both ends: what the client's handlers receive
 * and what the server recorded. SetUp picks the protocol version, stores a valid token and
 * shortens the reconnect delays before a socket exists; start() then connects, and pull() and
 * push() go out on that socket. Answers come back through the event loop, so tests wait for a
 * condition instead of reading results at once. Tokens travel through a shared TokenStore, and log
 * lines are gathered by LogCapture. Every test runs once with Engine.IO version 3 and once with 4.
 */
#include "core/utils/build_config.h"
#include "core/utils/logger.h"
#include "data/datasources/remote/sync_client.h"
#include "data/remote/socket/socket_recorder.h"
#include "data/remote/socket/sync_server_control.h"
#include "support/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kClientUser = QStringLiteral("65f1a2b3c4d5e6f708192a3b");
const QString kOther = QStringLiteral("0123456789abcdef01234567");

// The cookie store as the client sees it: one token, and every renewal written.
struct TokenStore {
    QString token;
    QStringList writes;
};

// The store is taken by value because a coroutine copies its parameters into its own frame: the
// task keeps the store alive even if the lambda that started it is gone.
QCoro::Task<QString> readToken(std::shared_ptr<TokenStore> store)
{
    co_return store->token;
}

// Every call adds an entry, even for a token equal to the stored one, so tests can count renewals
// and not just see the last value.
QCoro::Task<void> writeToken(std::shared_ptr<TokenStore> store, QString token)
{
    store->writes.append(token);
    store->token = token;
    co_return;
}

// Every line of the program's log and of Qt's own messages while it lives.
class LogCapture {
public:
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture this and
    // finds the object through current(). That allows one capture at a time: a second would take
    // over the pointer, and its destructor would leave it null for the first.
    LogCapture()
    {
        current() = this;
        Logger::setSink([](Logger::Level level, const QString &line) {
            if (current())
                current()->lines.append({level, line});
        });
        // Qt's messages are filed as info whatever their type, so errors() counts just what came
        // through Logger at error level, while contains() searches both sources.
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (current())
                current()->lines.append({Logger::Level::info, message});
        });
    }
    ~LogCapture()
    {
        // Both hooks are taken out before the pointer is cleared; the lines themselves are
        // destroyed after this body, so a message logged meanwhile still has a list to go to.
        Logger::setSink({});
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    int errors() const
    {
        int n = 0;
        for (const auto &[level, line] : lines)
            n += level == Logger::Level::error ? 1 : 0;
        return n;
    }
    bool contains(const QString &text) const
    {
        for (const auto &[level, line] : lines)
            if (line.contains(text))
                return true;
        return false;
    }

    QList<std::pair<Logger::Level, QString>> lines;

private:
    static LogCapture *&current()
    {
        static LogCapture *c = nullptr;
        return c;
    }
    QtMessageHandler previous_ = nullptr;
};

class SyncClientTest : public ::testing::TestWithParam<int> {
protected:
    // Heartbeats of 300 ms, so that a lost server is found quickly.
    SyncClientTest() : SyncClientTest({"--ping-interval", "300", "--ping-timeout", "300"}) {}
    // Lets a derived fixture replace the server's arguments; with an empty list neither heartbeat
    // flag is passed.
    explicit SyncClientTest(QStringList serverArguments) : server(std::move(serverArguments)) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.errors().toStdString();
        // The version is a setting of the whole process, so the old value is kept and TearDown
        // puts it back; otherwise it would carry over into whatever test runs next.
        savedVersion_ = BuildConfig::current().engineIoVersion;
        BuildConfig::current().engineIoVersion = GetParam();
        tokens->token = control.token(kClientUser);
        SocketIoOptions o;
        o.reconnectionDelay = 100ms;
        o.reconnectionDelayMax = 200ms;
        client.setSocketOptions(o);
    }
    void TearDown() override { BuildConfig::current().engineIoVersion = savedVersion_; }

    // Returns once the socket is connected or the wait has run out. A failed wait is recorded
    // without ending the test, as ASSERT cannot be used in a function that returns a value. Tests
    // that expect a refusal, or look at the state before the connection is up, call client.start()
    // themselves.
    std::shared_ptr<SyncSocket> start(SyncClient::MessageHandler onPulled, SyncClient::MessageHandler onPushed,
                                      const QString &userId = kClientUser)
    {
        auto socket = awaitTask(client.start(std::move(onPulled), std::move(onPushed), userId));
        EXPECT_TRUE(waitUntil([&] { return socket->isConnected(); })) << server.errors().toStdString();
        return socket;
    }

    // The order of these members matters: control and client are built from server, and client's
    // lambdas copy tokens, so both must come first. Destruction runs in reverse, so the client
    // goes before the server it talks to.
    TestServer server;
    SyncServerControl control{server};
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    SyncClient client{server.baseUrl(), [t = tokens] { return readToken(t); },
                      [t = tokens](QString token) { return writeToken(t, std::move(token)); }};

private:
    // TearDown runs even when SetUp stops at its first assertion, and then this initial value is
    // what it writes back.
    int savedVersion_ = 4;
};

INSTANTIATE_TEST_SUITE_P(EngineIo, SyncClientTest, ::testing::Values(3, 4),
                         [](const auto &info) { return "EIO" + std::to_string(info.param); });

// Messages of megabytes, with the service's own heartbeat: sending and reading them
// holds the event loop longer than the 300 ms heartbeat allows (under the sanitizers).
class SyncClientLargeMessageTest : public SyncClientTest {
protected:
    SyncClientLargeMessageTest() : SyncClientTest(QStringList{}) {}
};

INSTANTIATE_TEST_SUITE_P(EngineIo, SyncClientLargeMessageTest, ::testing::Values(3, 4),
                         [](const auto &info) { return "EIO" + std::to_string(info.param); });

// The three keys are present even when empty, and in this order, because the push test compares
// the resulting text character by character.
OrderedJsonObject emptyKind()
{
    return OrderedJsonObject{{"created", OrderedJsonArray{}}, {"updated", OrderedJsonArray{}},
                             {"deleted", OrderedJsonArray{}}};
}

TEST_P(SyncClientTest, PullAndPushTravelInTheirWireFormAndTheAnswersReachTheHandlers)
{
    control.seed(kClientUser, QJsonObject{{"notebooks", QJsonArray{QJsonObject{{"_id", "n1"}, {"title", "Drafts"}}}},
                                    {"pages", QJsonArray{QJsonObject{{"_id", "p1"}, {"content", "中文"}}}}});
    QList<QJsonValue> pulled, pushed;
    start([&](const QJsonValue &m) { pulled.append(m); }, [&](const QJsonValue &m) { pushed.append(m); });

    client.pull(0, "1.0.0", kClientUser);
    ASSERT_TRUE(waitUntil([&] { return pulled.size() == 1; }));
    const QJsonArray pulls = control.events("pull");
    ASSERT_EQ(pulls.size(), 1);
    // The order of the keys is checked through a separate array because QJsonObject sorts its
    // keys, so comparing the objects below cannot show the order on the wire.
    EXPECT_EQ(pulls.at(0)["keys"].toArray(), (QJsonArray{"userId", "lastPulledAt", "schemaVersion"}));
    EXPECT_EQ(pulls.at(0)["data"], QJsonObject({{"userId", kClientUser}, {"lastPulledAt", 0}, {"schemaVersion", "1.0.0"}}));
    const QJsonObject answer = pulled.at(0).toObject();
    const qint64 timestamp = answer["timestamp"].toInteger();
    EXPECT_GT(timestamp, 0);
    EXPECT_EQ(answer["schemaVersion"], "1.0.0");
    EXPECT_TRUE(answer["changes"].isObject()); // an object here, JSON text in a push
    EXPECT_EQ(answer["changes"]["notebooks"]["created"].toArray().at(0)["title"], "Drafts");
    EXPECT_EQ(answer["changes"]["pages"]["created"].toArray().at(0)["content"], "中文");

    // Something changes elsewhere between the pull and the push.
    control.seed(kClientUser, QJsonObject{{"stories", QJsonArray{QJsonObject{{"_id", "s9"}, {"title", "Elsewhere"}}}}});
    // Inserting under an existing key keeps its place: "created" is replaced below and still comes
    // first in the expected text.
    OrderedJsonObject notebooks = emptyKind();
    // Quotes, backslashes and control characters of the document are escaped twice on
    // the way: inside the document and in the text that carries it.
    notebooks.insert("created", OrderedJsonArray{OrderedJsonObject{
                                    {"_id", QString("n2")}, {"title", QString::fromUtf8("新 \"q\" \\ \n\t\x01😀")}}});
    OrderedJsonObject pages = emptyKind();
    pages.insert("deleted", OrderedJsonArray{QString("p1")});
    // The pull's timestamp goes back as lastPulledAt, which puts the story seeded since then into
    // deltaChanges of the answer.
    client.push(OrderedJsonObject{{"notebooks", notebooks}, {"stories", emptyKind()}, {"pages", pages}}.toJson(),
                timestamp, kClientUser);
    ASSERT_TRUE(waitUntil([&] { return pushed.size() == 1; }));

    const QJsonArray pushes = control.events("push");
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes.at(0)["keys"].toArray(), (QJsonArray{"userId", "lastPulledAt", "changes"}));
    EXPECT_EQ(pushes.at(0)["data"]["lastPulledAt"].toInteger(), timestamp);
    ASSERT_TRUE(pushes.at(0)["data"]["changes"].isString());
    EXPECT_EQ(pushes.at(0)["data"]["changes"].toString(),
              QString::fromUtf8(R"({"notebooks":{"created":[{"_id":"n2","title":"新 \"q\" \\ \n\t\u0001😀"}],)"
                                R"("updated":[],"deleted":[]},)"
                                R"("stories":{"created":[],"updated":[],"deleted":[]},)"
                                R"("pages":{"created":[],"updated":[],"deleted":["p1"]}})"));

    const QJsonObject result = pushed.at(0).toObject();
    EXPECT_EQ(result["changesApplied"], true);
    EXPECT_GT(result["timestamp"].toInteger(), timestamp);
    EXPECT_EQ(result["changes"]["notebooks"]["created"].toArray().at(0)["_id"], "n2");
    EXPECT_EQ(result["changes"]["pages"]["deleted"].toArray(), QJsonArray{"p1"});
    EXPECT_EQ(result["deltaChanges"]["stories"]["created"].toArray().at(0)["_id"], "s9");
    EXPECT_TRUE(result["deltaChanges"]["notebooks"]["created"].toArray().isEmpty()); // not our own push
    const QJsonObject stored = control.data(kClientUser);
    // Two notebooks are the seeded n1 and the pushed n2, so neither the second seed nor the push
    // replaced what was there; the one page, p1, was deleted by the push.
    EXPECT_EQ(stored["notebooks"].toArray().size(), 2);
    EXPECT_TRUE(stored["pages"].toArray().isEmpty());
}

TEST_P(SyncClientLargeMessageTest, ALargePushGoesOutAsWrittenAndBeforeThePullSentAfterIt)
{
    // A document of a few megabytes, built on a worker while the pull is sent: its text
    // with characters escaped twice on the way and characters that are not ASCII.
    OrderedJsonArray created;
    // Stops at 49,152 entries, as 49,152 * 64 = 3 << 20. An entry such as p12345 takes about 65
    // bytes as JSON, so the document comes to roughly three megabytes.
    for (int i = 0; created.size() * 64 < (3 << 20); ++i)
        created.append(OrderedJsonObject{{"_id", QString("p%1").arg(i)},
                                         {"content", QString::fromUtf8("Zeile \"%1\" \\ ä 😀\n\t\x01").arg(i)}});
    OrderedJsonObject pages = emptyKind();
    pages.insert("created", created);
    const QByteArray document =
        OrderedJsonObject{{"notebooks", emptyKind()}, {"stories", emptyKind()}, {"pages", pages}}.toJson();
    QStringList answers;
    start([&](const QJsonValue &) { answers.append("pulled"); }, [&](const QJsonValue &) { answers.append("pushed"); });

    // The pull is requested right after the push, without waiting for the future. A client that
    // sent whatever was ready first would let the small pull overtake the large document.
    const QFuture<void> sent = client.push(document, 7, kClientUser);
    client.pull(7, "1.0.0", kClientUser);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }, 15000)) << answers.join(",").toStdString();
    EXPECT_TRUE(sent.isFinished());
    // The order is checked twice: here by the answers as they reach the handlers, below by the
    // events as the server recorded them.
    EXPECT_EQ(answers, (QStringList{"pushed", "pulled"}));
    const QJsonArray events = control.events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0)["event"], "push");
    EXPECT_EQ(events.at(1)["event"], "pull");
    EXPECT_EQ(events.at(0)["keys"].toArray(), (QJsonArray{"userId", "lastPulledAt", "changes"}));
    // The document must arrive as the very text that was handed in; parsing and writing it again
    // on the way could change escapes or key order.
    EXPECT_EQ(events.at(0)["data"]["changes"].toString(), QString::fromUtf8(document));
    EXPECT_EQ(control.data(kClientUser)["pages"].toArray().size(), created.size());
}

TEST_P(SyncClientTest, StartWithoutPushedHandlerLeavesPushedUnheard)
{
    QList<QJsonValue> pulled;
    auto socket = start([&](const QJsonValue &m) { pulled.append(m); }, {});
    SocketRecorder recorder;
    recorder.listen(*socket, {"pushed", "pulled"});
    // Emitted before "pulled", whose arrival ends the wait below, so by then an event that was
    // going to be delivered has been.
    control.emitEvent("pushed", QJsonObject{{"changesApplied", true}});
    control.emitEvent("pulled", QJsonObject{{"timestamp", 5}});
    ASSERT_TRUE(waitUntil([&] { return pulled.size() == 1; }));
    EXPECT_EQ(recorder.names(), (QStringList{"pushed", "pulled"})); // delivered, and only the engine's handler is missing
    EXPECT_EQ(pulled.at(0)["timestamp"].toInteger(), 5);
}

TEST_P(SyncClientTest, EveryStartDestroysThePreviousSocketFirst)
{
    QStringList heard;
    auto first = start([&](const QJsonValue &) { heard.append("first"); }, {});
    // Read now for comparison at the end; holding the pointer also keeps the first socket's object
    // alive, so its state can still be asked for after the second start.
    const QString firstSession = std::static_pointer_cast<SocketIoSocket>(first)->sessionId();

    const QString renewed = control.token(kClientUser, "renewed-token-0001");
    tokens->token = renewed;
    // Calls the client directly because the fixture's start() would wait for the connection, and
    // the check below has to come before that.
    auto second = awaitTask(client.start([&](const QJsonValue &) { heard.append("second"); }, {}, kClientUser));
    // Destroyed before the second was made, not after it connected.
    EXPECT_TRUE(std::static_pointer_cast<SocketIoSocket>(first)->isDestroyed());
    EXPECT_EQ(client.socket(), second);
    ASSERT_TRUE(waitUntil([&] { return second->isConnected(); }));

    // The server may notice the end of the old connection a little later, so this waits until one
    // is left before looking at its query.
    ASSERT_TRUE(waitUntil([&] { return control.liveConnections().size() == 1; }));
    const QJsonObject live = control.liveConnections().at(0).toObject();
    EXPECT_EQ(live["query"]["token"], renewed);
    EXPECT_EQ(live["keys"].toArray(), (QJsonArray{"userId", "token", "EIO", "transport"}));
    EXPECT_EQ(control.emitEvent("pulled", QJsonObject{{"timestamp", 1}}, kClientUser), 1);
    ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty(); }));
    // Leaves time for a handler of the first start to report as well, which would add a second
    // entry to heard.
    runFor(200);
    EXPECT_EQ(heard, QStringList{"second"});
    EXPECT_NE(std::static_pointer_cast<SocketIoSocket>(second)->sessionId(), firstSession);
}

TEST_P(SyncClientTest, PullAndPushForAnotherUserNeverReachTheConnection)
{
    LogCapture log;
    // The signed-out user's push, still waiting its 300 ms, fires after the next user
    // connected.
    auto first = start([](const QJsonValue &) {}, [](const QJsonValue &) {});
    first->dispose();
    tokens->token = control.token(kOther);
    start([](const QJsonValue &) {}, [](const QJsonValue &) {}, kOther);

    // The client now belongs to kOther, so a call is let through by comparing its user with that
    // of the latest start, not by whether a connection is open.
    client.push(OrderedJsonObject{}.toJson(), 10, kClientUser);
    client.pull(10, "1.0.0", kClientUser);
    client.pull(10, "1.0.0", "");
    // The one valid call comes last and carries 20 where the others carry 10, so its arrival shows
    // the earlier ones had their turn, and the number tells which call got through.
    client.pull(20, "1.0.0", kOther);
    ASSERT_TRUE(waitUntil([&] { return control.events("pull").size() == 1; }));
    runFor(300);
    const QJsonArray events = control.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0)["data"]["userId"], kOther);
    EXPECT_EQ(events.at(0)["data"]["lastPulledAt"], 20);
    EXPECT_TRUE(log.contains("for another user"));
}

TEST_P(SyncClientTest, UpdateAccessTokenRenewsTheStoredTokenOnly)
{
    LogCapture log;
    const QString original = tokens->token;
    auto socket = start([](const QJsonValue &) {}, {});
    SocketRecorder markers;
    markers.listen(*socket, {"marker"});
    struct Case {
        const char *what;
        QJsonValue message;
        QStringList writes; // all writes so far
        int errors;
    };
    // Both expectations are running totals over one connection. The repeated token is written
    // again, so the list grows from one entry to two; the next three messages hold no token and
    // leave it at two without an error; 42 is not written either but logs the first error.
    // Reordering the cases means recomputing the totals.
    const Case cases[] = {
        {"new token", QJsonObject{{"token", "renewed-A"}}, {"renewed-A"}, 0},
        {"same token again", QJsonObject{{"token", "renewed-A"}}, {"renewed-A", "renewed-A"}, 0},
        {"no token", QJsonObject{}, {"renewed-A", "renewed-A"}, 0},
        {"null token", QJsonObject{{"token", QJsonValue::Null}}, {"renewed-A", "renewed-A"}, 0},
        {"no message", QJsonValue(), {"renewed-A", "renewed-A"}, 0},
        {"token of the wrong type", QJsonObject{{"token", 42}}, {"renewed-A", "renewed-A"}, 1},
    };
    int sent = 0;
    for (const Case &c : cases) {
        // A default QJsonValue is null, so "no message" takes this branch and posts an event
        // without data. The "null token" case is an object holding a null and goes through the
        // other branch.
        if (c.message.isUndefined() || c.message.isNull())
            control.post("/__test/sync/emit", QJsonObject{{"event", "updateAccessToken"}});
        else
            control.emitEvent("updateAccessToken", c.message);
        // Events arrive in order: once the marker is in, the renewal has been handled.
        control.emitEvent("marker", ++sent);
        ASSERT_TRUE(waitUntil([&] { return markers.count("marker") == sent; })) << c.what;
        EXPECT_EQ(tokens->writes, c.writes) << c.what;
        EXPECT_EQ(log.errors(), c.errors) << c.what;
    }
    // The open connection keeps the token it connected with; the next one uses the new.
    EXPECT_EQ(control.liveConnections().at(0)["query"]["token"], original);
    // The server has to know the token before the client connects with it; the store already holds
    // it, written by the first case above.
    control.token(kClientUser, "renewed-A");
    start([](const QJsonValue &) {}, {});
    // Waits for the old connection to be gone, so that the first entry read below is the new one.
    ASSERT_TRUE(waitUntil([&] { return control.liveConnections().size() == 1; }));
    EXPECT_EQ(control.liveConnections().at(0)["query"]["token"], "renewed-A");
}

TEST_P(SyncClientTest, ServerErrorsAndMalformedAnswersLeaveTheChannelUp)
{
    LogCapture log;
    QList<QJsonValue> pulled, pushed;
    auto socket = start([&](const QJsonValue &m) { pulled.append(m); }, [&](const QJsonValue &m) { pushed.append(m); });
    // Three messages that must not reach a handler, then a valid one. Since they arrive in order,
    // the valid answer marks the point where the others have been handled; a malformed "pulled"
    // let through would come first in the list and fail the check for 7.
    control.emitEvent("error", QJsonObject{{"message", "something broke"}});
    control.emitEvent("pulled", "not an object");
    control.emitEvent("pushed", QJsonArray{1, 2});
    control.emitEvent("pulled", QJsonObject{{"timestamp", 7}});
    ASSERT_TRUE(waitUntil([&] { return pulled.size() == 1; }));
    EXPECT_EQ(pulled.at(0)["timestamp"], 7);
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_EQ(log.errors(), 2); // the two answers that are no objects
    EXPECT_TRUE(socket->isConnected());
}

TEST_P(SyncClientTest, NothingIsSentBeforeTheFirstStart)
{
    // The token callbacks can be empty because this client is not started. The fixture's own
    // client is not started either, so a connection on the server could come from nowhere but
    // here.
    SyncClient idle(server.baseUrl(), {}, {});
    EXPECT_FALSE(idle.socket());
    idle.pull(0, "1.0.0", kClientUser);
    idle.push(OrderedJsonObject{}.toJson(), 0, kClientUser);
    runFor(100);
    EXPECT_TRUE(control.connections().isEmpty());
}

TEST_P(SyncClientTest, TheTokenNeverAppearsInALogLine)
{
    const QString secret = QStringLiteral("s3cr3t-token-9f8e7d6c5b4a");
    const QString renewed = QStringLiteral("r3n3w3d-token-0a1b2c3d4e5f");
    control.token(kClientUser, secret);
    // Installed after the tokens are registered and before the first start, so the capture covers
    // every connection made below.
    LogCapture log;

    // Refused, then accepted, dropped and reconnected, renewed, and an unreachable host.
    tokens->token = "wrong-" + secret;
    auto refused = awaitTask(client.start([](const QJsonValue &) {}, {}, kClientUser));
    SocketRecorder r;
    r.listen(*refused);
    ASSERT_TRUE(waitUntil([&] { return r.count("connect_error") == 1; }));

    tokens->token = secret;
    auto socket = start([](const QJsonValue &) {}, {});
    // Attached after the first connection is up, so the single "connect" awaited after the drop is
    // the reconnection.
    SocketRecorder recorder;
    recorder.listen(*socket);
    control.drop("transport");
    ASSERT_TRUE(waitUntil([&] { return recorder.count("connect") == 1; }));
    control.emitEvent("updateAccessToken", QJsonObject{{"token", renewed}});
    ASSERT_TRUE(waitUntil([&] { return tokens->writes.size() == 1; }));
    // These two calls reach the paths that log a complaint, about a token of the wrong type and
    // about another user, where a message might quote its input.
    control.emitEvent("updateAccessToken", QJsonObject{{"token", 1}});
    client.pull(0, "1.0.0", kOther);
    runFor(200);

    // By now the store holds the renewed token, so this failing connection is tried with that one,
    // not with the first secret.
    SyncClient nowhere(QStringLiteral("http://127.0.0.1:1"), [t = tokens] { return readToken(t); }, {});
    auto lost = awaitTask(nowhere.start([](const QJsonValue &) {}, {}, kClientUser));
    SocketRecorder l;
    l.listen(*lost);
    ASSERT_TRUE(waitUntil([&] { return l.count("connect_error") >= 1; }));
    lost->destroy();

    // Without this check the loop would pass on an empty list, for instance if the capture had not
    // been hooked up.
    ASSERT_FALSE(log.lines.isEmpty());
    for (const auto &[level, line] : log.lines) {
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        EXPECT_FALSE(line.contains(renewed)) << line.toStdString();
        // Catches a logged query string whatever token it carries, beyond the two values searched
        // for above.
        EXPECT_FALSE(line.contains("token=")) << line.toStdString();
    }
}

} // namespace
