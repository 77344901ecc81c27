#include "data/datasources/remote/socket/engine_io_packet.h"
#include "data/datasources/remote/socket/socket_io_packet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using EType = EngineIoPacketType;
using SType = SocketIoPacketType;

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
        EXPECT_EQ(EngineIo::encode(*packet), QString::fromUtf8(c.frame)) << c.frame;
    }
}

TEST(EngineIoPacketTest, FramesThatAreNoPacketAreRefused)
{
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
        ASSERT_EQ(bool(back->data), bool(c.packet.data)) << c.text;
        if (back->data) { // objects come back with their keys sorted
            EXPECT_EQ(back->data->toQJsonValue(), c.packet.data->toQJsonValue()) << c.text;
        }
    }
}

TEST(SocketIoPacketTest, ServerPacketsOfBothProtocolsDecode)
{
    struct Case {
        const char *text;
        SType type;
        const char *nsp;
        const char *data; // compact JSON, or nullptr for none
    };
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
        ASSERT_EQ(bool(p->data), c.data != nullptr) << c.text;
        if (c.data) {
            EXPECT_EQ(p->data->toJson(), QByteArray(c.data)) << c.text;
        }
    }
}

TEST(SocketIoPacketTest, LargeTimestampsStayWholeNumbers)
{
    const auto p = SocketIo::decode(QStringLiteral("2/sync,[\"pulled\",{\"timestamp\":9007199254740991}]"));
    ASSERT_TRUE(p);
    const OrderedJson ts = p->data->toArray().at(1).toObject().value("timestamp");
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

} // namespace
