/*
 * Checks how an error becomes a report on the service, from the parts to the whole. The first
 * tests take the pure steps one at a time: reading the DSN, building the envelope, masking secrets
 * and turning stack text into frames. The CrashReporterService tests then run the whole path
 * against a local server, from a logged error through the reporter that PlatformServices holds to
 * the envelope the server recorded. Delivery is asynchronous there, so those tests wait for the
 * result before they look at it.
 */
#include "core/platform/crash_event.h"
#include "core/platform/crash_reporter.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "data/remote/socket/sync_server_control.h"
#include "support/platform_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// 32 hexadecimal digits, the length the parser asks for. The DSN cases also cut it to 31 and add a
// "g", which keeps the length right and makes just the digit wrong.
const QString reportKey = QStringLiteral("0123456789abcdef0123456789abcdef");

TEST(SentryDsn, ReadsKeyHostAndProjectAndRefusesMalformedOnes)
{
    struct Case {
        QString dsn;
        QString envelopeUrl; // "" when the DSN must be refused
    };
    // The last part of the path is the project number, and what stands before it stays in front of
    // "api": /sentry/relay/42/ becomes /sentry/relay/api/42/envelope/. A second key after a colon
    // is accepted and left out, and a port is kept.
    const QList<Case> cases = {
        {"https://" + reportKey + "@o1.ingest.example.com/42", "https://o1.ingest.example.com/api/42/envelope/"},
        {"http://" + reportKey + "@127.0.0.1:9000/7", "http://127.0.0.1:9000/api/7/envelope/"},
        {"https://" + reportKey + "@example.com/sentry/relay/42/", "https://example.com/sentry/relay/api/42/envelope/"},
        {"https://" + reportKey + ":legacysecret@example.com/42", "https://example.com/api/42/envelope/"},
        {"", ""},
        {"https://example.com/42", ""},                              // no key
        {"https://0123456789abcdef@example.com/42", ""},             // key too short
        {"https://" + reportKey.left(31) + "g@example.com/42", ""},    // not hexadecimal
        {"https://" + reportKey + "@example.com/", ""},                // no project
        {"https://" + reportKey + "@example.com/project", ""},         // project not a number
        {"ftp://" + reportKey + "@example.com/42", ""},
        {"https://" + reportKey + "@example.com/42?x=1", ""},
        {"https://" + reportKey + "@/42", ""},
        {"not a url at all", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        const auto dsn = SentryDsn::parse(c.dsn);
        // An empty URL in the table stands for refusal. The ASSERT also stops the test when a DSN
        // is refused against expectation.
        ASSERT_EQ(dsn.has_value(), !c.envelopeUrl.isEmpty());
        if (!dsn)
            continue;
        EXPECT_EQ(dsn->envelopeUrl().toString(), c.envelopeUrl);
        // The key goes into the header and not into the URL, which the comparison above shows to
        // be free of it.
        EXPECT_EQ(dsn->authHeader(QStringLiteral("velumark-native/1.2.3")),
                  "Sentry sentry_version=7, sentry_client=velumark-native/1.2.3, sentry_key=" + reportKey.toLatin1());
    }
}

// Splits an envelope into its three lines, checking that the item's length is the byte
// length of its payload (a character count would differ for this CJK text).
struct Envelope {
    // `header` is the first line, about the envelope as a whole; `item` is the second and
    // describes the payload; `event` is the payload itself.
    QJsonObject header;
    QJsonObject item;
    QJsonObject event;
};

Envelope splitEnvelope(const QByteArray &bytes)
{
    Envelope e;
    // Only the first two newlines are searched for. The payload is then cut out by the length the
    // item states, as a service reading the format would do.
    const qsizetype first = bytes.indexOf('\n');
    const qsizetype second = bytes.indexOf('\n', first + 1);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    e.header = QJsonDocument::fromJson(bytes.left(first)).object();
    e.item = QJsonDocument::fromJson(bytes.mid(first + 1, second - first - 1)).object();
    // A missing length gives -1, and the size check below then fails for any payload instead of
    // taking it as empty.
    const qsizetype length = e.item.value(QStringLiteral("length")).toInteger(-1);
    // For the bytes {}\n{}\n{}\n the second newline is at 5 and the length is 2, so the size must
    // be 5 + 1 + 2 + 1 = 9. A CJK character takes three bytes in UTF-8, so a length counted in
    // characters would come out too small.
    EXPECT_EQ(bytes.size(), second + 1 + length + 1) << "one payload of `length` bytes and a newline";
    e.event = QJsonDocument::fromJson(bytes.mid(second + 1, length)).object();
    return e;
}

TEST(CrashEnvelope, HoldsOneEventItemWithTheFieldsTheServiceRequires)
{
    CrashEvent event;
    event.eventId = crash_event::newEventId();
    event.timestamp = DateTime::utc(2024, 5, 1, 9, 30, 5, 120);
    event.level = QStringLiteral("fatal");
    event.release = QStringLiteral("1.4.0");
    event.message = s(u"同步失败");
    event.exceptionType = QStringLiteral("SIGSEGV");
    event.exceptionValue = s(u"Segmentation fault at 0x0 — 页面");
    event.mechanism = QStringLiteral("signalhandler");
    event.handled = false;
    event.signal = 11;
    event.signalCode = 1;
    // Three frames go in and two come out. The second has no package and is still kept, because
    // its address is known.
    event.frames = {{QStringLiteral("main"), QStringLiteral("/opt/velumark"), 0x401000},
                    {QStringLiteral("crash()"), {}, 0x4011d6},
                    {{}, {}, 0}}; // nothing known: left out
    // Comes out as "instruction_addr_adjustment": "none", which tells the service to take the
    // addresses as they stand.
    event.framesAdjusted = true;

    // The time of sending is passed in apart from the time of the event, so the header must show
    // 09:31:00 and the event 09:30:05.120.
    const Envelope e = splitEnvelope(
        crash_event::envelope(event, QStringLiteral("1.4.0"), DateTime::utc(2024, 5, 1, 9, 31)));
    EXPECT_EQ(e.header[QStringLiteral("event_id")].toString(), event.eventId);
    EXPECT_EQ(e.header[QStringLiteral("sent_at")].toString(), QStringLiteral("2024-05-01T09:31:00.000Z"));
    EXPECT_EQ(e.header[QStringLiteral("sdk")][QStringLiteral("name")].toString(), QStringLiteral("velumark-native"));
    EXPECT_EQ(e.item[QStringLiteral("type")].toString(), QStringLiteral("event"));

    const QJsonObject &ev = e.event;
    EXPECT_EQ(ev[QStringLiteral("event_id")].toString().size(), 32);
    EXPECT_EQ(ev[QStringLiteral("timestamp")].toString(), QStringLiteral("2024-05-01T09:30:05.120Z"));
    EXPECT_EQ(ev[QStringLiteral("platform")].toString(), QStringLiteral("native"));
    EXPECT_EQ(ev[QStringLiteral("level")].toString(), QStringLiteral("fatal"));
    EXPECT_EQ(ev[QStringLiteral("release")].toString(), QStringLiteral("1.4.0"));
    EXPECT_EQ(ev[QStringLiteral("message")][QStringLiteral("formatted")].toString(), event.message);
    const QJsonArray values = ev[QStringLiteral("exception")][QStringLiteral("values")].toArray();
    ASSERT_EQ(values.size(), 1);
    const QJsonObject value = values[0].toObject();
    EXPECT_EQ(value[QStringLiteral("type")].toString(), QStringLiteral("SIGSEGV"));
    EXPECT_EQ(value[QStringLiteral("value")].toString(), event.exceptionValue);
    EXPECT_EQ(value[QStringLiteral("mechanism")][QStringLiteral("type")].toString(), QStringLiteral("signalhandler"));
    // The default is true, so a missing "handled" field fails the check as well.
    EXPECT_FALSE(value[QStringLiteral("mechanism")][QStringLiteral("handled")].toBool(true));
    // The event carries only the number 11; the name has to be derived from it.
    EXPECT_EQ(value[QStringLiteral("mechanism")][QStringLiteral("meta")][QStringLiteral("signal")][QStringLiteral("name")]
                  .toString(),
              QStringLiteral("SIGSEGV"));
    EXPECT_EQ(value[QStringLiteral("stacktrace")][QStringLiteral("instruction_addr_adjustment")].toString(),
              QStringLiteral("none"));
    const QJsonArray frames = value[QStringLiteral("stacktrace")][QStringLiteral("frames")].toArray();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0][QStringLiteral("function")].toString(), QStringLiteral("main"));
    EXPECT_EQ(frames[0][QStringLiteral("package")].toString(), QStringLiteral("/opt/velumark"));
    EXPECT_EQ(frames[0][QStringLiteral("instruction_addr")].toString(), QStringLiteral("0x401000"));
    EXPECT_EQ(frames[1][QStringLiteral("instruction_addr")].toString(), QStringLiteral("0x4011d6"));

    // A stack trace without frames is not allowed: it is left out.
    event.frames.clear();
    const Envelope bare = splitEnvelope(crash_event::envelope(event, QStringLiteral("1.4.0"), DateTime::now()));
    EXPECT_FALSE(bare.event[QStringLiteral("exception")][QStringLiteral("values")][0].toObject().contains(
        QStringLiteral("stacktrace")));
}

TEST(CrashEnvelope, SecretsAreMaskedAndOrdinaryTextStays)
{
    // Each case looks for one secret, which is why the JSON body appears twice. An empty `secret`
    // marks a text that must come through whole.
    struct Case {
        QString text;
        QString secret; // must be gone
        QString kept;   // must stay
    };
    // How far a mask reaches depends on the form: up to "&" in a query, up to ";" after a single
    // accessToken, up to the closing quote in JSON. A Cookie header is masked to the end of its
    // line, so theme=dark goes too, while the next line stays. The last case has words that merely
    // contain "token" or "sign", which must not set off the masking.
    const QList<Case> cases = {
        {"GET /sync?token=eyJhbGciOi.abc&EIO=4 failed", "eyJhbGciOi.abc", "&EIO=4 failed"},
        {"accessToken=tok123; Path=/", "tok123", "Path=/"},
        {R"(body {"username":"ann","password":"pw digest+/=","sign":"ABCDEF0123"})", "pw digest", R"("username":"ann")"},
        {R"(body {"username":"ann","password":"pw digest+/=","sign":"ABCDEF0123"})", "ABCDEF0123", R"("password":")"},
        {"sign=9F86D081884C&timestamp=1714555200000", "9F86D081884C", "timestamp=1714555200000"},
        {"Cookie: accessToken=abc; theme=dark\nnext line", "theme=dark", "next line"},
        {"set-cookie: accessToken=abc; HttpOnly", "abc", "set-cookie: "},
        {"Authorization: Bearer abc.def-ghi", "abc.def-ghi", "Authorization"},
        {"x-refresh-token: r3fr3sh", "r3fr3sh", "x-refresh-token"},
        {"remembered password: hunter2", "hunter2", "remembered"},
        {"wordCount 5 tokenCount 3 signal 11 design notes", "", "wordCount 5 tokenCount 3 signal 11 design notes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString masked = crash_event::redactSecrets(c.text);
        if (!c.secret.isEmpty()) {
            EXPECT_FALSE(masked.contains(c.secret)) << masked.toStdString();
        }
        EXPECT_TRUE(masked.contains(c.kept)) << masked.toStdString();
    }
}

TEST(CrashEnvelope, StackTextBecomesFramesOldestFirst)
{
    // One line for each form the parser meets: a mangled name with an offset, a library without a
    // name, a numbered line, a bare address, and a line that is no address at all.
    const QString text = QStringLiteral("./velumark(_ZN8SyncBloc4tickEv+0x1c) [0x55d0c0a011d6]\n"
                                        "/lib/x86_64-linux-gnu/libc.so.6(+0x271ca) [0x7f01a2c271ca]\n"
                                        "#2 ./velumark(main+0x10) [0x401000]\n"
                                        "[0x1f]\n"
                                        "#4 QCoro task resumed\n");
    const QList<CrashFrame> frames = crash_event::framesFromStackText(text);
    // The text starts with the newest call, so the order is reversed. _ZN8SyncBloc4tickEv becomes
    // SyncBloc::tick(), offsets such as +0x1c are dropped, and so is the "#2" before a frame that
    // can be read. The line that fits no form is kept whole as the function's name, with address
    // 0.
    const QList<CrashFrame> expected = {
        {QStringLiteral("#4 QCoro task resumed"), {}, 0},
        {{}, {}, 0x1f},
        {QStringLiteral("main"), QStringLiteral("./velumark"), 0x401000},
        {{}, QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6"), 0x7f01a2c271ca},
        {QStringLiteral("SyncBloc::tick()"), QStringLiteral("./velumark"), 0x55d0c0a011d6},
    };
    EXPECT_EQ(frames, expected);
}

// Logged errors reach the envelope endpoint of the local test service, which checks the
// auth header and the envelope format and records what it accepted.
class CrashReporterService : public PlatformFixture {
protected:
    QString dsn(const QString &key = reportKey) const
    {
        // The port is known only from the server object, so the DSN is put together on request and
        // cannot be a constant.
        return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(key).arg(server.port());
    }
    // Asks the server anew on each call. The tests read two lists from the answer, "accepted" and
    // "rejected".
    QJsonObject envelopes() { return control.call("GET", QStringLiteral("/envelopes")).toObject(); }

    // Declared before `control`, which is built from it.
    TestServer server;
    TestServerControl control{server};
};

TEST_F(CrashReporterService, ALoggedErrorArrivesAsAnAcceptedEnvelopeWithoutSecrets)
{
    ASSERT_TRUE(server.isRunning());
    // The version given here replaces that of the build; it must show up both as the event's
    // release and in the client name of the auth header.
    auto reporter = std::make_shared<HttpCrashReporter>(dsn(), nullptr, QStringLiteral("2.0.1"));
    ASSERT_TRUE(reporter->isEnabled());
    // Logger::error() is not handed a reporter; it reaches this one through PlatformServices, so
    // it has to be set before anything is logged.
    PlatformServices::setCrashReporter(reporter);
    // An empty sink keeps the two expected errors out of the test's output. It is taken away again
    // right after them.
    Logger::setSink([](Logger::Level, const QString &) {});

    // The secrets sit in two places, the log message and the exception's text, and both must be
    // masked. The exception also gives the event its type, HttpError.
    Logger::error(QStringLiteral("sync error token=tok-9d8e"),
                  std::make_exception_ptr(HttpError(QStringLiteral("POST /users/login?sign=ABC123 failed"), 500)),
                  QStringLiteral("#0 ./velumark(_Z4tickv+0x4) [0x401100]\n#1 ./velumark(main+0x10) [0x401000]"));
    Logger::error(QStringLiteral("importFont"));
    Logger::setSink({});

    // Logging returns before the envelopes have arrived, so the server is asked until it has both.
    // On failure the message shows its full answer, including what it rejected and why.
    ASSERT_TRUE(waitUntil([&] { return envelopes()[QStringLiteral("accepted")].toArray().size() == 2; }))
        << QJsonDocument(envelopes()).toJson().toStdString();
    const QJsonArray accepted = envelopes()[QStringLiteral("accepted")].toArray();
    // The checks take the envelopes in the order in which the errors were logged: the first has
    // the exception and the stack text, the second only a message.
    const QJsonObject first = accepted[0][QStringLiteral("event")].toObject();
    EXPECT_EQ(accepted[0][QStringLiteral("auth")][QStringLiteral("sentry_client")].toString(),
              QStringLiteral("velumark-native/2.0.1"));
    EXPECT_EQ(first[QStringLiteral("level")].toString(), QStringLiteral("error"));
    EXPECT_EQ(first[QStringLiteral("release")].toString(), QStringLiteral("2.0.1"));
    const QJsonObject value = first[QStringLiteral("exception")][QStringLiteral("values")][0].toObject();
    EXPECT_EQ(value[QStringLiteral("type")].toString(), QStringLiteral("HttpError"));
    EXPECT_TRUE(value[QStringLiteral("value")].toString().startsWith(QStringLiteral("POST /users/login?sign=")));
    const QJsonArray frames = value[QStringLiteral("stacktrace")][QStringLiteral("frames")].toArray();
    ASSERT_EQ(frames.size(), 2);
    // The stack text names tick() first, as the newest call, so after the reversal it is the last
    // of the two frames.
    EXPECT_EQ(frames[1][QStringLiteral("function")].toString(), QStringLiteral("tick()"));
    for (const QJsonValue &a : accepted) {
        const QString raw = a[QStringLiteral("raw")].toString();
        EXPECT_FALSE(raw.contains(QStringLiteral("tok-9d8e"))) << raw.toStdString();
        EXPECT_FALSE(raw.contains(QStringLiteral("ABC123"))) << raw.toStdString();
    }
    // Without a stack text the reporter takes the stack of the logging call.
    const QJsonObject second = accepted[1][QStringLiteral("event")].toObject();
    const QJsonObject secondValue = second[QStringLiteral("exception")][QStringLiteral("values")][0].toObject();
    EXPECT_EQ(secondValue[QStringLiteral("value")].toString(), QStringLiteral("importFont"));
    EXPECT_FALSE(secondValue[QStringLiteral("stacktrace")][QStringLiteral("frames")].toArray().isEmpty());
}

TEST_F(CrashReporterService, OnlyA2xxAnswerCountsAsDelivered)
{
    ASSERT_TRUE(server.isRunning());
    // `answerStatus` is what the server is told to answer, `accepted` what the callback must then
    // report. The second case has status 200 and still fails, because its key is refused.
    struct Case {
        const char *name;
        QString key;
        int answerStatus;
        bool accepted;
    };
    const QList<Case> cases = {
        {"accepted", reportKey, 200, true},
        {"another project's key", QStringLiteral("ffffffffffffffffffffffffffffffff"), 200, false},
        {"service overloaded", reportKey, 429, false},
        {"service down", reportKey, 503, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        control.call("POST", QStringLiteral("/envelope-config"), QJsonObject{{"answerStatus", c.answerStatus}});
        HttpCrashReporter reporter(dsn(c.key));
        // Empty until the callback has run, which keeps "no answer yet" apart from "answered
        // false".
        std::optional<bool> delivered;
        reporter.deliver(reporter.eventFor(QStringLiteral("x"), nullptr, {}), [&](bool ok) { delivered = ok; });
        ASSERT_TRUE(waitUntil([&] { return delivered.has_value(); }));
        EXPECT_EQ(*delivered, c.accepted);
    }
    // Every refusal above was for its key or status, never for the envelope's form.
    for (const QJsonValue &r : envelopes()[QStringLiteral("rejected")].toArray())
        EXPECT_EQ(r[QStringLiteral("status")].toInt(), 403) << r[QStringLiteral("detail")].toString().toStdString();

    // Reporting off: nothing is sent, and a delivery answers false at once.
    HttpCrashReporter off{QString()};
    EXPECT_FALSE(off.isEnabled());
    std::optional<bool> delivered;
    off.deliver(off.eventFor(QStringLiteral("x"), nullptr, {}), [&](bool ok) { delivered = ok; });
    // No event loop runs between the call and this line, so the callback must have been called
    // within deliver() itself.
    EXPECT_EQ(delivered, std::optional<bool>(false));
}

} // namespace
