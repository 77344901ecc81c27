/*
 * Pins the text that OrderedJson writes and how it maps to and from Qt's JSON values. Objects keep
 * insertion order, integers and reals stay separate kinds, and strings are escaped so that Qt's
 * parser reads them back. The cases start either from C++ values or from text parsed by Qt and
 * passed through fromQJsonValue. Expected text is compared byte for byte, so a change in number
 * format or escaping shows up here.
 */
#include "data/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(OrderedJsonTest, WritesObjectsInInsertionOrderAndKeepsIntegersApartFromReals)
{
    OrderedJsonObject body{{QStringLiteral("z"), 1}, {QStringLiteral("a"), 1.0}, {QStringLiteral("m"), 2.5}};
    body.insert(QStringLiteral("z"), qint64(3)); // replaced in place
    body.insert(QStringLiteral("list"), OrderedJsonArray{true, nullptr, QStringLiteral("x")});
    // The replaced "z" keeps its first place although it was set again later. The ".0" of "a" is
    // what tells a real from an integer in the text.
    EXPECT_EQ(body.toJson(), QByteArray(R"({"z":3,"a":1.0,"m":2.5,"list":[true,null,"x"]})"));
    EXPECT_EQ(body.keys(), (QList<QString>{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m"),
                                           QStringLiteral("list")}));
}

TEST(OrderedJsonTest, EscapesStringsLikeStandardJson)
{
    const OrderedJson s(QStringLiteral("quote\" back\\ nl\n tab\t ctl\x01 你好 😀"));
    const QByteArray text = s.toJson();
    EXPECT_EQ(text, QByteArray("\"quote\\\" back\\\\ nl\\n tab\\t ctl\\u0001 ") + QStringLiteral("你好 😀").toUtf8() + "\"");
    // Qt's reader agrees with what we wrote.
    const auto doc = QJsonDocument::fromJson("[" + text + "]");
    // A QJsonDocument holds an array or an object at its root, so the bare string was wrapped in
    // brackets and is read back as element 0.
    EXPECT_EQ(doc.array().at(0).toString(), s.toString());
}

TEST(OrderedJsonTest, ConvertsToAndFromQtJson)
{
    const auto parsed = QJsonDocument::fromJson(R"({"n":5,"r":0.5,"o":{"k":[1,"a"]}})").object();
    const OrderedJson value = OrderedJson::fromQJsonValue(parsed);
    EXPECT_EQ(value.toObject().value(QStringLiteral("n")).kind(), OrderedJson::Kind::integer);
    EXPECT_EQ(value.toObject().value(QStringLiteral("r")).kind(), OrderedJson::Kind::real);
    EXPECT_EQ(value.toQJsonValue().toObject(), parsed);
    EXPECT_TRUE(value.toObject().value(QStringLiteral("missing")).isNull());
}

// Numbers read from the service (a socket event, a record) are written back out: every
// whole real, also beyond 64 bits, keeps its value and its ".0".
TEST(OrderedJsonTest, ReceivedNumbersOfAnySizeAreWrittenBackAsTheSameNumber)
{
    struct Case {
        const char *received;
        const char *written;
    };
    // Whole numbers up to 2^53 - 1 in magnitude become integers; from 2^53 on they are reals with
    // ".0". The digits are the shortest that identify the double, padded with zeros: 2^63 is
    // 9223372036854775808 but is written as 9223372036854776000.0. Negative zero comes out as the
    // integer 0.
    const Case cases[] = {
        {"20222222222222222222", "20222222222222220000.0"}, // whole, beyond 64 bits
        {"-20222222222222222222", "-20222222222222220000.0"},
        {"9223372036854775808", "9223372036854776000.0"}, // 2^63
        {"18446744073709551616", "18446744073709552000.0"}, // 2^64
        {"9007199254740992", "9007199254740992.0"},       // 2^53: the first real
        {"9007199254740991", "9007199254740991"},         // the last integer
        {"-9007199254740991", "-9007199254740991"},
        {"999999999999999999999", "1e+21"},                // 1e21 and up: exponent form
        {"1e300", "1e+300"},
        {"-1.5e308", "-1.5e+308"},
        {"2.5", "2.5"},
        {"1e-7", "1e-07"},
        {"[1e20, -0.0]", "[100000000000000000000.0,0]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.received);
        // The last case is an array itself, so element 0 is then the inner array and its numbers
        // are converted as nested values.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + c.received + "]");
        ASSERT_TRUE(doc.isArray());
        const QJsonValue value = doc.array().at(0);
        const OrderedJson json = OrderedJson::fromQJsonValue(value);
        EXPECT_EQ(json.toJson(), QByteArray(c.written));
        // Qt reads the text back as the same number.
        const QJsonValue back = QJsonDocument::fromJson("[" + json.toJson() + "]").array().at(0);
        EXPECT_EQ(back, value);
    }

    // Reals beyond 64 bits give the nearest integer rather than an overflow.
    EXPECT_EQ(OrderedJson(1e30).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(OrderedJson(-1e30).toInteger(), std::numeric_limits<qint64>::min());
    // 2^63 is one above the largest qint64 and is clamped, while -2^63 in the next line is exactly
    // the smallest.
    EXPECT_EQ(OrderedJson(9223372036854775808.0).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(OrderedJson(-9223372036854775808.0).toInteger(), std::numeric_limits<qint64>::min());
    // The fraction is cut toward zero; rounding down would give -3.
    EXPECT_EQ(OrderedJson(-2.75).toInteger(), -2);
}

} // namespace
