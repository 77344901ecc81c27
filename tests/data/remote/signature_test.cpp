/*
 * Checks how a JSON body becomes a signed one, in three steps: the sorted pairs text, the digest
 * input that adds key and timestamp to it, and the body with its sign and timestamp entries. The
 * tests climb in that order, so a fault in the pairs text also shows up in the digests further
 * down. Key and timestamp are passed in by hand until the final test, which lets signing take them
 * from the process-wide build configuration and the fixture's clock.
 */
#include "core/utils/build_config.h"
#include "data/datasources/remote/signature.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// The expected sign values below were worked out with this exact text, so changing one character
// of it invalidates them.
const QString key = QStringLiteral("test-signing-key-0123456789abcdef01234567");

struct DigestCase {
    const char *name;
    OrderedJsonObject body;
    QString pairs; // the sorted pairs text
};

TEST(Signature, PairsTextSelectsSortsAndWritesValues)
{
    // Sorting goes by UTF-16 code unit: 'B' (0x42) comes before '_' (0x5F), and that before 'a'
    // (0x61). U+1F600 is stored as D83D DE00, so it sorts before FF01 although its code point is
    // larger. A whole real keeps its fraction (1.0), which sets it apart from the integer 1.
    const QList<DigestCase> cases = {
        {"worked shape",
         {{s(u"userId"), s(u"u1")}, {s(u"fileSize"), 2048}, {s(u"isDesktop"), true}},
         s(u"fileSize=2048&isDesktop=true&userId=u1")},
        {"empty text and null stay out, zero and false take part",
         {{s(u"name"), s(u"x")}, {s(u"empty"), s(u"")}, {s(u"none"), nullptr}, {s(u"count"), 0},
          {s(u"flag"), false}},
         s(u"count=0&flag=false&name=x")},
        {"existing sign and timestamp are ignored",
         {{s(u"sign"), s(u"OLD")}, {s(u"timestamp"), s(u"1")}, {s(u"a"), s(u"1")}},
         s(u"a=1")},
        {"upper case before underscore before lower case",
         {{s(u"ab"), 1}, {s(u"_x"), 2}, {s(u"Ab"), 3}, {s(u"B"), 4}},
         s(u"Ab=3&B=4&_x=2&ab=1")},
        {"code units, not code points: a surrogate pair sorts before U+FF01",
         {{s(u"\uFF01"), 1}, {s(u"\U0001F600"), 2}, {s(u"z"), 3}},
         s(u"z=3&\U0001F600=2&\uFF01=1")},
        {"reals and negative integers",
         {{s(u"r"), 1.0}, {s(u"h"), 2.5}, {s(u"n"), -7}},
         s(u"h=2.5&n=-7&r=1.0")},
        {"lists and maps use their text forms",
         {{s(u"l"), OrderedJsonArray{1, s(u"a"), true}}, {s(u"m"), OrderedJsonObject{{s(u"k"), s(u"v")}, {s(u"n"), 1}}}},
         s(u"l=[1, a, true]&m={k: v, n: 1}")},
        {"no pairs at all", {}, s(u"")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Signature::toQueryString(c.body), c.pairs) << c.name;
}

TEST(Signature, WebAddressesEnterTheDigestPercentEncoded)
{
    struct Case {
        QString value;
        QString inDigest;
    };
    const QList<Case> cases = {
        {s(u"https://a.b/c d?e=中"), s(u"https://a.b/c%20d?e=%E4%B8%AD")},
        {s(u"http://x.y/!#$&'()*+,-./:;=?@_~"), s(u"http://x.y/!#$&'()*+,-./:;=?@_~")},
        {s(u"http://x.y/%[]{}\"<>|^`\\"), s(u"http://x.y/%25%5B%5D%7B%7D%22%3C%3E%7C%5E%60%5C")},
        {s(u"https://e.x/\U0001F600"), s(u"https://e.x/%F0%9F%98%80")},
        {s(u"HTTPS://a.b/c d"), s(u"HTTPS://a.b/c d")},        // upper case is no web address here
        {s(u"see https://a.b/c d"), s(u"see https://a.b/c d")}, // only at the start
        {s(u"httpx://a b"), s(u"httpx://a b")},
    };
    for (const auto &c : cases) {
        const OrderedJsonObject body{{s(u"link"), c.value}};
        EXPECT_EQ(Signature::toQueryString(body), s(u"link=") + c.inDigest) << c.value.toStdString();
        // The body itself keeps the value as it was.
        EXPECT_EQ(Signature::sign(body, key, 1).value(s(u"link")).toString(), c.value);
    }
}

TEST(Signature, DigestIsUpperCaseMd5OfPairsKeyAndTimestamp)
{
    // Holds the digest input as well as the sign, so a failure tells whether the text or the hash
    // over it went wrong.
    struct Case {
        const char *name;
        std::optional<OrderedJsonObject> body;
        qint64 timestamp;
        QString digestInput;
        QString sign;
    };
    // Without a body the pairs text is empty, yet the input still starts with "&key=": the
    // separator does not depend on there being pairs.
    const QList<Case> cases = {
        {"worked shape",
         OrderedJsonObject{{s(u"userId"), s(u"u1")}, {s(u"fileSize"), 2048}, {s(u"isDesktop"), true}},
         1700000000000,
         s(u"fileSize=2048&isDesktop=true&userId=u1&key=") + key + s(u"&timestamp=1700000000000"),
         s(u"753B6A7D9BE4B64E5E9CA48C72A0AEE1")},
        {"no body", std::nullopt, 1700000000123, s(u"&key=") + key + s(u"&timestamp=1700000000123"),
         s(u"C1D560946CCCCC86474523280352D58F")},
        {"zero, false, empty and null",
         OrderedJsonObject{{s(u"name"), s(u"x")}, {s(u"empty"), s(u"")}, {s(u"none"), nullptr}, {s(u"count"), 0},
                           {s(u"flag"), false}},
         1, s(u"count=0&flag=false&name=x&key=") + key + s(u"&timestamp=1"), s(u"2AF1227149B7B5B803F78B2E697D5B42")},
        {"web address", OrderedJsonObject{{s(u"link"), s(u"https://a.b/c d?e=中")}}, 42,
         s(u"link=https://a.b/c%20d?e=%E4%B8%AD&key=") + key + s(u"&timestamp=42"),
         s(u"DCD9F5FA29117A56D6FD8B184B6B0F54")},
    };
    for (const auto &c : cases) {
        const OrderedJsonObject signed_ = Signature::sign(c.body, key, c.timestamp);
        // digestInput takes a plain object, so a missing body is passed as an empty one, which
        // must give the same text.
        EXPECT_EQ(Signature::digestInput(c.body.value_or(OrderedJsonObject()), key, QString::number(c.timestamp)),
                  c.digestInput)
            << c.name;
        EXPECT_EQ(signed_.value(s(u"sign")).toString(), c.sign) << c.name;
        // Pins the JSON type: the timestamp is sent as quoted text, not as a number.
        EXPECT_EQ(signed_.value(s(u"timestamp")).kind(), OrderedJson::Kind::string) << c.name;
        EXPECT_EQ(signed_.value(s(u"timestamp")).toString(), QString::number(c.timestamp)) << c.name;
    }
}

TEST(Signature, SignAppendsSignThenTimestampAndOverwritesOldValues)
{
    const OrderedJsonObject fresh =
        Signature::sign(OrderedJsonObject{{s(u"userId"), s(u"u1")}, {s(u"fileSize"), 2048}, {s(u"isDesktop"), true}},
                        key, 1700000000000);
    // The signed body keeps its insertion order, userId before fileSize. Sorting applies to the
    // digest text alone.
    EXPECT_EQ(fresh.toJson(), QByteArray(R"({"userId":"u1","fileSize":2048,"isDesktop":true,)"
                                         R"("sign":"753B6A7D9BE4B64E5E9CA48C72A0AEE1","timestamp":"1700000000000"})"));

    // Keys already present keep their place and get the new values.
    const OrderedJsonObject resigned = Signature::sign(
        OrderedJsonObject{{s(u"timestamp"), s(u"9")}, {s(u"a"), s(u"1")}, {s(u"sign"), s(u"OLD")}}, key, 5);
    EXPECT_EQ(resigned.keys(), (QList<QString>{s(u"timestamp"), s(u"a"), s(u"sign")}));
    EXPECT_EQ(resigned.value(s(u"timestamp")).toString(), s(u"5"));
    // The old sign and timestamp must not feed the new digest, so the result equals that of
    // signing {a: 1} with the same timestamp.
    EXPECT_EQ(resigned.value(s(u"sign")).toString(),
              Signature::sign(OrderedJsonObject{{s(u"a"), s(u"1")}}, key, 5).value(s(u"sign")).toString());
}

class SignatureClock : public PlatformFixture {};

TEST_F(SignatureClock, UsesTheBuildKeyAndTheClockInWholeMilliseconds)
{
    // The build configuration is shared by the whole process, so the old key is put back right
    // after the one call that needs the test key.
    const QString savedKey = BuildConfig::current().signingKey;
    BuildConfig::current().signingKey = key;
    // This is 1700000000000 ms plus 999 µs. Cutting gives 1700000000000, while rounding would give
    // 1700000000001 and change the sign too.
    clock->set(DateTime::fromMicrosecondsSinceEpoch(1700000000000999, true));
    const OrderedJsonObject signed_ = Signature::sign(std::nullopt);
    BuildConfig::current().signingKey = savedKey;

    EXPECT_EQ(signed_.keys(), (QList<QString>{s(u"sign"), s(u"timestamp")}));
    EXPECT_EQ(signed_.value(s(u"timestamp")).toString(), s(u"1700000000000"));
    EXPECT_EQ(signed_.value(s(u"sign")).toString(),
              Signature::sign(std::nullopt, key, 1700000000000).value(s(u"sign")).toString());
}

} // namespace
