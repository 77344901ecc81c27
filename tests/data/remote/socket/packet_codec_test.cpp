/*
 * Pins the text form of the two nested packet layers: Engine.IO frames with their handshake, and
 * the Socket.IO packets carried inside message frames. Tables pair a text with the packet it
 * stands for and, where the form is unambiguous, run it through both decoding and encoding. Input
 * that cannot be used must come back as an empty result, which is why the tests assert on the
 * result before they look into it. The later tables push sizes and numbers to their limits.
 */
#include "data/datasources/remote/socket/engine_io_packet.h"
#include "data/datasources/remote/socket/socket_io_packet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using EType = EngineIoPacketType;
using SType = SocketIoPacketType;

// The text is wrapped in an array because QJsonDocument expects an array or object at the top
// level, and some callers may need a bare value. Going through QJsonValue also sorts object keys.
OrderedJson parsed(const char *json)
{
    return OrderedJson::fromQJsonValue(QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0));
}

// ---- Engine.IO --------------------------------------------------------------------------

TEST(EngineIoPacketTest, FramesDecodeToTypeAndData)
{
    struct Case {
        const char *frame;
        EType type;
        const char *data;
    };
    // Just the first character is the type. "440/sync," is a message whose data is "40/sync,", and
    // the second 4 belongs to the layer above.
    const Case cases[] = {
        {"0{\"sid\":\"abc\"}", EType::open, "{\"sid\":\"abc\"}"},
        {"1", EType::close, ""},
        {"2", EType::ping, ""},
        {"3", EType::pong, ""},
        {"2probe", EType::ping, "probe"},
        {"440/sync,", EType::message, "40/sync,"},
        {"42[\"a\",\"\xc3\xa9\xe4\xb8\xad\"]", EType::message, "2[\"a\",\"\xc3\xa9\xe4\xb8\xad\"]"},
        {"5", EType::upgrade, ""},
        {"6", EType::noop, ""},
    };
    for (const Case &c : cases) {
        const auto packet = EngineIo::decode(QString::fromUtf8(c.frame));
        ASSERT_TRUE(packet) << c.frame;
        EXPECT_EQ(packet->type, c.type) << c.frame;
        EXPECT_EQ(packet->data, QString::fromUtf8(c.data)) << c.frame;
        // Encoding the decoded packet must give back the very same frame, non-ASCII text included.
        EXPECT_EQ(EngineIo::encode(*packet), QString::fromUtf8(c.frame)) << c.frame;
    }
}

TEST(EngineIoPacketTest, FramesThatAreNoPacketAreRefused)
{
    // Types run from 0 to 6, so 7 and 9 are refused, as are a letter, a minus sign and a frame
    // without any character.
    for (const char *frame : {"", "7", "9abc", "x2", "-1"})
        EXPECT_FALSE(EngineIo::decode(QString::fromUtf8(frame))) << frame;
}

TEST(EngineIoPacketTest, HandshakeIsReadFromTheOpenPacket)
{
    const auto h = EngineIo::parseHandshake(QStringLiteral(
        R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":300,"pingTimeout":200,"maxPayload":1000000})"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->sid, "lv_VI97HAXpY6yYWAAAC");
    EXPECT_EQ(h->pingInterval, 300);
    EXPECT_EQ(h->pingTimeout, 200);
    EXPECT_EQ(h->maxPayload, 1000000);

    // Engine.IO 3 servers send no maxPayload.
    const auto old = EngineIo::parseHandshake(QStringLiteral(R"({"sid":"x","upgrades":[],"pingInterval":25000,"pingTimeout":5000})"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->pingTimeout, 5000);
}

TEST(EngineIoPacketTest, UnusableHandshakesAreRefused)
{
    // A handshake needs a non-empty text sid and two timings that are real JSON numbers. "25000"
    // in quotes, an interval of 0, a missing timeout and a numeric sid each make it unusable.
    for (const char *data : {"", "not json", "[]", R"({"pingInterval":1,"pingTimeout":1})",
                             R"({"sid":"","pingInterval":1,"pingTimeout":1})",
                             R"({"sid":"a","pingInterval":"25000","pingTimeout":1})",
                             R"({"sid":"a","pingInterval":0,"pingTimeout":1})",
                             R"({"sid":"a","pingInterval":100})", R"({"sid":7,"pingInterval":1,"pingTimeout":1})"})
        EXPECT_FALSE(EngineIo::parseHandshake(QString::fromUtf8(data))) << data;
}

// ---- Socket.IO --------------------------------------------------------------------------

TEST(SocketIoPacketTest, PacketsEncodeAsTheProtocolWritesThem)
{
    struct Case {
        SocketIoPacket packet;
        const char *text;
    };
    // The order in the text is type digit, attachment count with a dash, namespace with a comma,
    // id, then JSON. The namespace "/" is left out together with its comma, so connecting to it is
    // just "0". "52-/sync,[...]" reads as type 5 with 2 attachments, and "2/sync,12[...]" as an
    // event with id 12.
    const Case cases[] = {
        {{SType::connect, "/sync"}, "0/sync,"},
        {{SType::connect, "/"}, "0"},
        {{SType::connect, "/sync", std::nullopt, 0, parsed(R"({"token":"t"})")}, "0/sync,{\"token\":\"t\"}"},
        {{SType::disconnect, "/sync"}, "1/sync,"},
        {SocketIo::event("/sync", "pull", OrderedJsonObject{{"userId", QString("u")}, {"lastPulledAt", qint64(0)}}),
         "2/sync,[\"pull\",{\"userId\":\"u\",\"lastPulledAt\":0}]"},
        {SocketIo::event("/", "hello", QString("x")), "2[\"hello\",\"x\"]"},
        {{SType::event, "/sync", 12, 0, parsed(R"(["ask"])")}, "2/sync,12[\"ask\"]"},
        {{SType::ack, "/sync", 12, 0, parsed("[]")}, "3/sync,12[]"},
        {{SType::binaryEvent, "/sync", std::nullopt, 2, parsed(R"(["up",{"_placeholder":true,"num":0}])")},
         "52-/sync,[\"up\",{\"_placeholder\":true,\"num\":0}]"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SocketIo::encode(c.packet), QString::fromUtf8(c.text));
        const auto back = SocketIo::decode(QString::fromUtf8(c.text));
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(back->type, c.packet.type) << c.text;
        EXPECT_EQ(back->nsp, c.packet.nsp) << c.text;
        EXPECT_EQ(back->id, c.packet.id) << c.text;
        EXPECT_EQ(back->attachments, c.packet.attachments) << c.text;
        // Presence is compared first, because the block below dereferences both sides.
        ASSERT_EQ(bool(back->data), bool(c.packet.data)) << c.text;
        if (back->data) { // objects come back with their keys sorted
            EXPECT_EQ(back->data->toQJsonValue(), c.packet.data->toQJsonValue()) << c.text;
        }
    }
}

// Large events are written from their argument's JSON text; the text must be the one
// the packet encoder writes.
TEST(SocketIoPacketTest, EventTextFromWrittenJsonIsTheEncodedEvent)
{
    // The long text holds quotes, backslashes, a line break, a Chinese character and an emoji, so
    // both writers must agree on escaping and on UTF-8. The bare number and the empty array cover
    // arguments that are not objects.
    const std::pair<const char *, OrderedJson> cases[] = {
        {"/sync", OrderedJsonObject{{"userId", QString("u")}, {"changes", QString::fromUtf8("{\"a\":\"\\\\ 中 😀\n\"}")}}},
        {"/", QString("x")},
        {"/sync", OrderedJson(qint64(-5))},
        {"/sync", OrderedJsonArray{}},
    };
    for (const auto &[nsp, argument] : cases) {
        const QString name = QString::fromUtf8("push 名");
        // The prefix ends right after the comma that follows the name, and the caller adds the
        // closing bracket. For -5 the pieces are the prefix 2/sync,["push 名", then -5, then ].
        EXPECT_EQ(SocketIo::eventPrefix(nsp, name) + argument.toJson() + "]",
                  SocketIo::encode(SocketIo::event(nsp, name, argument)).toUtf8())
            << argument.toJson().constData();
    }
    // The reader that keeps the tree starts where it is told and answers as decode does.
    const auto message = SocketIo::decodeMessage(QStringLiteral("42/sync,[\"pulled\",{\"n\":1}]"), 1);
    // Starting at index 1 skips the Engine.IO type 4, so the packet is read from "2/sync,..."
    // without cutting the string first.
    ASSERT_TRUE(message);
    EXPECT_EQ(message->nsp, "/sync");
    EXPECT_EQ(message->data->toArray().at(1)["n"], 1);
    // Index 1 is the end of this one-character text, so there is no packet left to read.
    EXPECT_FALSE(SocketIo::decodeMessage(QStringLiteral("4"), 1));
}

TEST(SocketIoPacketTest, ServerPacketsOfBothProtocolsDecode)
{
    struct Case {
        const char *text;
        SType type;
        const char *nsp;
        const char *data; // compact JSON, or nullptr for none
    };
    // A namespace ends at a comma or at the end of the text, so "0/sync" and "0/sync," mean the
    // same. Connect errors come as an object or as plain text, and both forms must be accepted.
    const Case cases[] = {
        {"0", SType::connect, "/", nullptr},                                  // Engine.IO 3: "/" joined
        {"0/sync", SType::connect, "/sync", nullptr},                         // Engine.IO 3 namespace, no comma
        {"0/sync,", SType::connect, "/sync", nullptr},
        {"0/sync,{\"sid\":\"Q9\"}", SType::connect, "/sync", "{\"sid\":\"Q9\"}"}, // Engine.IO 4
        {"4/sync,{\"message\":\"unauthorized\"}", SType::connectError, "/sync", "{\"message\":\"unauthorized\"}"},
        {"4/sync,\"unauthorized\"", SType::connectError, "/sync", "\"unauthorized\""}, // Engine.IO 3
        {"1/sync,", SType::disconnect, "/sync", nullptr},
        {"2/sync,[\"pulled\",{\"timestamp\":1715000000123,\"changes\":{}}]", SType::event, "/sync",
         "[\"pulled\",{\"changes\":{},\"timestamp\":1715000000123}]"},
        {"2/sync,[\"updateAccessToken\"]", SType::event, "/sync", "[\"updateAccessToken\"]"},
        {"2/sync,[\"\xe4\xb8\xad\xe6\x96\x87\",\"\xf0\x9f\x93\x96\"]", SType::event, "/sync",
         "[\"\xe4\xb8\xad\xe6\x96\x87\",\"\xf0\x9f\x93\x96\"]"},
    };
    for (const Case &c : cases) {
        const auto p = SocketIo::decode(QString::fromUtf8(c.text));
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->type, c.type) << c.text;
        EXPECT_EQ(p->nsp, QString::fromUtf8(c.nsp)) << c.text;
        // A null pointer demands that the packet has no data at all, which is different from
        // having an empty object.
        ASSERT_EQ(bool(p->data), c.data != nullptr) << c.text;
        if (c.data) {
            // Decoding sorts object keys, so the expected text has "changes" before "timestamp"
            // although the packet was written the other way round.
            EXPECT_EQ(p->data->toJson(), QByteArray(c.data)) << c.text;
        }
    }
}

TEST(SocketIoPacketTest, LargeTimestampsStayWholeNumbers)
{
    // 9007199254740991 is 2^53-1, the top of the range in which a double holds each whole number
    // exactly.
    const auto p = SocketIo::decode(QStringLiteral("2/sync,[\"pulled\",{\"timestamp\":9007199254740991}]"));
    ASSERT_TRUE(p);
    const OrderedJson ts = p->data->toArray().at(1).toObject().value("timestamp");
    // The kind matters as well as the value: a real of the same size would be written back with a
    // trailing ".0".
    EXPECT_EQ(ts.kind(), OrderedJson::Kind::integer);
    EXPECT_EQ(ts.toInteger(), 9007199254740991LL);
}

TEST(SocketIoPacketTest, MalformedPacketsAreRefused)
{
    for (const char *text : {
             "",                        // nothing
             "7",                       // unknown type
             "a[\"x\"]",                // no type digit
             "2/sync,[\"x\"",           // broken JSON
             "2/sync,{\"x\":1}",        // an event must be an array
             "2/sync,[]",               // ... with its name first
             "2/sync,[{\"x\":1}]",      // ... which is a name
             "0/sync,[1]",              // connect data is an object
             "1/sync,{}",               // disconnect carries nothing
             "4/sync,[1]",              // connect error: text or object
             "3/sync,1{}",              // ack: an array
             "5/sync,[\"x\"]",          // binary without attachment count
             "5x-/sync,[\"x\"]",        // bad attachment count
         })
        EXPECT_FALSE(SocketIo::decode(QString::fromUtf8(text))) << text;
}

// ---- hostile input ----------------------------------------------------------------------

// Text no sane server sends: each is refused or read into a packet that can be written
// out again; decode and decodeMessage take the same decision.
TEST(SocketIoPacketTest, HostilePacketsAreRefusedOrReadSafely)
{
    // The brackets are balanced, so nesting depth alone is the reason for refusing this text.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    const QString slashes(100000, QLatin1Char('/'));
    struct Case {
        QString text;
        std::optional<QByteArray> reencoded; // none: refused
    };
    // An id may reach 2^63-1 and is refused beyond that. A payload number too large for 64 bits is
    // kept as a real instead, which costs digits: 20222222222222222222 comes back as
    // 20222222222222220000.0. -1e400 does not fit a double either and sinks the whole packet. The
    // text of slashes has no comma to end the namespace, so all of it is the namespace, and
    // encoding adds the comma.
    const Case cases[] = {
        {"2/sync,99999999999999999999[\"x\"]", std::nullopt}, // ack id past 64 bits
        {"2/sync,9223372036854775807[\"x\"]", "2/sync,9223372036854775807[\"x\"]"},
        {"599999999999-/sync,[\"x\"]", std::nullopt}, // attachments past int
        {"5-1-/sync,[\"x\"]", std::nullopt},
        {"2/sync,[\"x\",20222222222222222222]", "2/sync,[\"x\",20222222222222220000.0]"},
        {"2/sync,[\"x\",-1e400]", std::nullopt}, // no finite number
        {"2/sync,[\"x\"] trailing", std::nullopt},
        {"2/sync,[\"x\"],[\"y\"]", std::nullopt}, // two payloads
        {"2/sync,]", std::nullopt},
        {"2/sync,[\"x\"]\x01", std::nullopt},
        {"2/sync," + deep, std::nullopt}, // nesting beyond the parser's limit
        {"2" + slashes, "2" + slashes.toUtf8() + ","}, // a namespace of 100,000 characters
    };
    for (const Case &c : cases) {
        // Cut to 60 characters, because some of these texts are over 100,000 characters long and
        // would flood the log of a failing run.
        SCOPED_TRACE(c.text.left(60).toStdString());
        const auto packet = SocketIo::decode(c.text);
        // Both readers must agree on accepting or refusing. Otherwise a text's fate would depend
        // on which of them it passes through.
        EXPECT_EQ(bool(SocketIo::decodeMessage(c.text)), bool(packet));
        ASSERT_EQ(bool(packet), c.reencoded.has_value());
        if (packet) {
            EXPECT_EQ(SocketIo::encode(*packet).toUtf8(), *c.reencoded);
        }
    }
}

// Handshakes with timings at and beyond the limits: read with the largest usable values
// or refused, never wrapped.
TEST(EngineIoPacketTest, HostileHandshakesAreReadWithinRangeOrRefused)
{
    // An interval of 0 can stand for "refused" because a handshake with that interval is itself
    // never accepted.
    struct Case {
        QString data;
        int interval; // 0: refused
        int timeout;
        qint64 maxPayload;
    };
    const QString longSid = QString(100000, QLatin1Char('s'));
    // The two kinds of field are treated differently. A timing that is fractional, negative or
    // past 2147483647 (2^31-1) refuses the handshake, since 2147483648 would wrap in an int. An
    // unusable maxPayload, such as -5 or 1e300, falls back to 1000000 and the handshake stands.
    // Broken JSON around good fields, by deep nesting or a stray null character, still refuses it.
    const Case cases[] = {
        {R"({"sid":"a","pingInterval":2147483647,"pingTimeout":2147483647})", 2147483647, 2147483647, 1000000},
        {R"({"sid":"a","pingInterval":2147483648,"pingTimeout":1})", 0, 0, 0},
        {R"({"sid":"a","pingInterval":1,"pingTimeout":1e300})", 0, 0, 0},
        {R"({"sid":"a","pingInterval":-25000,"pingTimeout":1})", 0, 0, 0},
        {R"({"sid":"a","pingInterval":2.5,"pingTimeout":1})", 0, 0, 0},
        {R"({"sid":"a","pingInterval":9007199254740993,"pingTimeout":1})", 0, 0, 0},
        {R"({"sid":"a","pingInterval":1,"pingTimeout":1,"maxPayload":1e300})", 1, 1, 1000000},
        {R"({"sid":"a","pingInterval":1,"pingTimeout":1,"maxPayload":-5})", 1, 1, 1000000},
        {R"({"sid":"a","pingInterval":1,"pingTimeout":1,"maxPayload":9223372036854775807})", 1, 1,
         9223372036854775807LL},
        {R"({"sid":")" + longSid + R"(","pingInterval":1,"pingTimeout":1})", 1, 1, 1000000},
        {R"({"sid":"a","pingInterval":1,"pingTimeout":1,"x":)" + QString(100000, QLatin1Char('[')) +
             QString(100000, QLatin1Char(']')) + "}",
         0, 0, 0},
        {R"({"sid":"a","pingInterval":1,"pingTimeout":1} )" + QString(QChar(0)), 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.left(80).toStdString());
        const auto h = EngineIo::parseHandshake(c.data);
        // The expectation is presence itself, so a handshake that should be refused ends its check
        // here and the values below are compared for accepted ones.
        ASSERT_EQ(bool(h), c.interval != 0);
        if (h) {
            EXPECT_EQ(h->pingInterval, c.interval);
            EXPECT_EQ(h->pingTimeout, c.timeout);
            EXPECT_EQ(h->maxPayload, c.maxPayload);
        }
    }
}

} // namespace
