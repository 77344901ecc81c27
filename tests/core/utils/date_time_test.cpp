#include "core/utils/date_time.h"
#include "core/utils/object_id.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(DateTimeText, IsoFormKeepsMillisecondsAddsMicrosecondsAndMarksUtc)
{
    EXPECT_EQ(DateTime::utc(2024, 1, 2, 3, 4, 5, 6).toIso8601String(), QStringLiteral("2024-01-02T03:04:05.006Z"));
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
        EXPECT_EQ(*parsed, c.expected) << c.text << " -> " << parsed->toIso8601String().toStdString();
    }
    for (const char *bad : {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30", "12:00"})
        EXPECT_FALSE(DateTime::tryParse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(DateTimeValue, EqualityNeedsTheSameInstantAndZoneFlag)
{
    const DateTime utc = DateTime::utc(2024, 1, 1);
    EXPECT_EQ(utc, utc.toLocal().toUtc());
    EXPECT_NE(utc, utc.toLocal());
    EXPECT_FALSE(utc < utc.toLocal());
    EXPECT_TRUE(utc < utc.addMicroseconds(1));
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
    EXPECT_EQ(seen.size(), 1000);
    EXPECT_FALSE(ObjectId::isValid(QStringLiteral("65A1F0C2E4B0A1B2C3D4E5F6")));
    EXPECT_FALSE(ObjectId::isValid(QStringLiteral("../etc/passwd")));
}

} // namespace
