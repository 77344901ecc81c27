/*
 * Checks how DateTime values are written, parsed and compared, and what generated object ids look
 * like. A value consists of an instant in microseconds and a flag for UTC or local time, and both
 * must survive a trip through text. The parsing tests therefore compare whole values, and the edge
 * cases also write the parsed value out again.
 */
#include "core/utils/date_time.h"
#include "core/utils/object_id.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(DateTimeText, IsoFormKeepsMillisecondsAddsMicrosecondsAndMarksUtc)
{
    EXPECT_EQ(DateTime::utc(2024, 1, 2, 3, 4, 5, 6).toIso8601String(), QStringLiteral("2024-01-02T03:04:05.006Z"));
    // Three more digits appear only when the microseconds are not zero: 6 ms and 7 µs give
    // .006007, while 6 ms alone gives .006.
    EXPECT_EQ(DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7).toIso8601String(),
              QStringLiteral("2024-01-02T03:04:05.006007Z"));
    EXPECT_EQ(DateTime::local(2024, 1, 2, 3, 4, 5).toIso8601String(), QStringLiteral("2024-01-02T03:04:05.000"));
    EXPECT_EQ(DateTime::local(2024, 1, 2, 3, 4, 5).toString(), QStringLiteral("2024-01-02 03:04:05.000"));
}

TEST(DateTimeParse, ReadsTheFormsTheServiceAndTheStoreWrite)
{
    struct Case {
        const char *text;
        DateTime expected;
    };
    // A text with Z or an offset becomes UTC, so 11:04:05+08:00 is 03:04:05 UTC. Without either it
    // is read as local time, and a bare date means local midnight. A fraction is read by position,
    // so .5 is 500 ms.
    const Case cases[] = {
        {"2024-01-02T03:04:05.006Z", DateTime::utc(2024, 1, 2, 3, 4, 5, 6)},
        {"2024-01-02T03:04:05.006007Z", DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7)},
        {"2024-01-02T03:04:05Z", DateTime::utc(2024, 1, 2, 3, 4, 5)},
        {"2024-01-02T11:04:05+08:00", DateTime::utc(2024, 1, 2, 3, 4, 5)},
        {"2024-01-02T03:04:05.5", DateTime::local(2024, 1, 2, 3, 4, 5, 500)},
        {"2024-01-02 03:04:05.000", DateTime::local(2024, 1, 2, 3, 4, 5)},
        {"2024-01-02", DateTime::local(2024, 1, 2)},
    };
    for (const auto &c : cases) {
        const auto parsed = DateTime::tryParse(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        // Equality includes the zone flag, so this also fails when a local text is read as UTC.
        EXPECT_EQ(*parsed, c.expected) << c.text << " -> " << parsed->toIso8601String().toStdString();
    }
    for (const char *bad : {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30", "12:00"})
        EXPECT_FALSE(DateTime::tryParse(QString::fromLatin1(bad)).has_value()) << bad;
}

// Dates come from the service and from stored files: a text outside the fields' ranges
// fails the read instead of wrapping into another time.
TEST(DateTimeParse, HostileTextsAreRefusedAndTheEdgesOfTheRangeRoundTrip)
{
    // Each entry breaks one rule, so a failure points at the check that is missing. The last two
    // have valid fields and fail only once the offset is applied: 23:00 on 31 December 9999 at
    // -14:00 would be 13:00 UTC on the next day, in year 10000.
    const char *refused[] = {
        "999999-01-01T00:00:00Z",          // a year whose microseconds leave 64 bits
        "420001-01-01T00:00:00",           // the same without a zone
        "10000-01-01T00:00:00Z",           // no four-digit year
        "0000-01-01T00:00:00Z",            // before year 1
        "-2024-01-01",                     // a year before the era
        "2024-01-01T24:00:00Z",            // hour 24
        "2024-01-01T24:59:59",             // hour 24, local
        "2024-01-01T23:60:00Z",            // minute 60
        "2024-01-01T23:59:60",             // second 60
        "2024-01-01T00:00:00+99:99",       // offset hours and minutes out of range
        "2024-01-01T00:00:00+14:01",       // beyond 14 hours
        "2024-01-01T00:00:00-15",          // beyond 14 hours, hours only
        "2024-01-01T00:00:00+05:60",       // offset minute 60
        "2024-00-10T00:00:00Z",            // month 0
        "2024-01-00",                      // day 0
        "2023-02-29",                      // no leap day
        "\xef\xbc\x92" "024-01-01",        // a full-width digit
        "2024-01-01T00:00:00.Z",           // a point without digits
        "2024-01-01T00:00:00Z trailing",   // text after the date
        "99999999999-01-01",               // too many year digits
        "9999-12-31T23:00:00-14:00",       // the offset carries it into year 10000
        "0001-01-01T00:00:00+00:01",       // ... or before year 1
    };
    // Decoded as UTF-8 because one of the texts contains a digit from outside ASCII.
    for (const char *text : refused)
        EXPECT_FALSE(DateTime::tryParse(QString::fromUtf8(text)).has_value()) << text;

    struct Case {
        const char *text;
        DateTime expected;
        const char *written; // what toIso8601String gives back
    };
    // Covers both ends of the year range and both offset limits: 14:00 at +14:00 and 10:00 of the
    // previous day at -14:00 are the same UTC midnight. An offset may be written without its
    // colon. Fraction digits after the sixth are cut off, not rounded: .123456789 becomes .123456,
    // where rounding would give .123457.
    const Case accepted[] = {
        {"0001-01-01T00:00:00Z", DateTime::utc(1, 1, 1), "0001-01-01T00:00:00.000Z"},
        {"9999-12-31T23:59:59.999999Z", DateTime::utc(9999, 12, 31, 23, 59, 59, 999, 999),
         "9999-12-31T23:59:59.999999Z"},
        {"9999-12-31T23:59:59.999999", DateTime::local(9999, 12, 31, 23, 59, 59, 999, 999),
         "9999-12-31T23:59:59.999999"},
        {"2024-01-01T14:00:00+14:00", DateTime::utc(2024, 1, 1), "2024-01-01T00:00:00.000Z"},
        {"2023-12-31T10:00:00-14:00", DateTime::utc(2024, 1, 1), "2024-01-01T00:00:00.000Z"},
        {"2024-01-01T05:59:00+0559", DateTime::utc(2024, 1, 1), "2024-01-01T00:00:00.000Z"},
        {"2024-02-29T23:59:59.123456789012345678901234567890Z", DateTime::utc(2024, 2, 29, 23, 59, 59, 123, 456),
         "2024-02-29T23:59:59.123456Z"},
    };
    for (const Case &c : accepted) {
        const auto parsed = DateTime::tryParse(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        EXPECT_EQ(parsed->toIso8601String(), QString::fromLatin1(c.written)) << c.text;
    }
}

TEST(DateTimeValue, EqualityNeedsTheSameInstantAndZoneFlag)
{
    const DateTime utc = DateTime::utc(2024, 1, 1);
    EXPECT_EQ(utc, utc.toLocal().toUtc());
    EXPECT_NE(utc, utc.toLocal());
    // The order looks only at the instant, so a value and its local form are unequal although
    // neither is less than the other. Code must not conclude equality from two failed "less than"
    // tests.
    EXPECT_FALSE(utc < utc.toLocal());
    EXPECT_TRUE(utc < utc.addMicroseconds(1));
    // Times before the epoch are rounded down, which keeps the microsecond part from going
    // negative: -1500 µs is -2 ms plus 500 µs, not -1 ms minus 500 µs.
    const DateTime round = DateTime::fromMicrosecondsSinceEpoch(-1500, true);
    EXPECT_EQ(round.millisecondsSinceEpoch(), -2);
    EXPECT_EQ(round.microsecondPart(), 500);
}

TEST(ObjectIdTest, MakesDistinctLowercaseHexIdsOf24Characters)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = ObjectId::generate();
        EXPECT_TRUE(ObjectId::isValid(id)) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so a single repeated id would make it smaller than 1000.
    EXPECT_EQ(seen.size(), 1000);
    // Right length and valid hex digits, but upper case, so it is refused.
    EXPECT_FALSE(ObjectId::isValid(QStringLiteral("65A1F0C2E4B0A1B2C3D4E5F6")));
    EXPECT_FALSE(ObjectId::isValid(QStringLiteral("../etc/passwd")));
}

} // namespace
