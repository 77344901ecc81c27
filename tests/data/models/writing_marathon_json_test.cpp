/*
 * Checks how WritingMarathonModel reads and writes a marathon as JSON. Mode and countdown are
 * local: they have no key in the output and are ignored in the input, so they come back as
 * freeStyle and 0. The author is written as a bare id but may be read as an id or as an object, so
 * a round trip also reduces the author to the id.
 */
#include "data/models/writing_marathon_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

TEST(WritingMarathonJson, WritesEveryKeyButTheLocalModeAndCountdown)
{
    // Author name, mode and countdown are set so that their loss can be seen; endAt, duration and
    // speed are left unset to show how defaults are written.
    const WritingMarathon m{.id = QStringLiteral("m1"),
                            .startAt = DateTime::local(2024, 5, 6, 14, 0, 0),
                            .wordGoal = 500,
                            .wordCount = 120,
                            .author = User{.id = QStringLiteral("u1"), .username = QStringLiteral("lin")},
                            .mode = WritingMarathonMode::challenge,
                            .countdown = 25};
    // The author appears as the string "u1", where a story would write the whole user object. The
    // unset end is null and the unset numbers are 0.
    EXPECT_EQ(WritingMarathonModel::toJson(m).toJson(),
              QByteArray(R"({"_id":"m1","startAt":"2024-05-06T14:00:00.000","endAt":null,"duration":0,)"
                         R"("wordGoal":500,"wordCount":120,"speed":0,"author":"u1","status":0})"));
    // Without an author the key stays, with null as its value.
    EXPECT_TRUE(WritingMarathonModel::toJson(WritingMarathon()).value(QStringLiteral("author")).isNull());

    const WritingMarathon back = WritingMarathonModel::fromJson(reparse(WritingMarathonModel::toJson(m)));
    EXPECT_EQ(back.mode, WritingMarathonMode::freeStyle);
    EXPECT_EQ(back.countdown, 0);
    // The expected copy lists what the text does not carry: the author's name, the mode and the
    // countdown.
    EXPECT_EQ(back, m.copyWith([](WritingMarathon &c) {
        c.author = User{.id = QStringLiteral("u1")};
        c.mode = WritingMarathonMode::freeStyle;
        c.countdown = 0;
    }));
}

TEST(WritingMarathonJson, ReadsAnEnvelopeWithDefaultsForMissingKeys)
{
    // The envelope includes mode 2 and countdown 9, which the expected value below does not have
    // because the reader skips them. wordGoal and status are missing and take their defaults.
    const WritingMarathon m = WritingMarathonModel::fromJson(parse(R"({"success": true, "data": {
        "_id": "m1", "startAt": "2024-05-06T06:00:00.000Z", "endAt": "2024-05-06T06:30:00.000Z",
        "duration": 1800, "wordCount": 900, "speed": 30, "author": {"_id": "u1"}, "mode": 2, "countdown": 9}})"));
    EXPECT_EQ(m, (WritingMarathon{.id = QStringLiteral("m1"),
                                  .startAt = DateTime::utc(2024, 5, 6, 6, 0, 0),
                                  .endAt = DateTime::utc(2024, 5, 6, 6, 30, 0),
                                  .duration = 1800,
                                  .wordCount = 900,
                                  .speed = 30,
                                  .author = User{.id = QStringLiteral("u1")}}));
    EXPECT_EQ(WritingMarathonModel::fromJson(parse("{}")), WritingMarathon());
}

TEST(WritingMarathonJson, RejectsValuesOfTheWrongType)
{
    // The author must be an id string or an object, so 7 is refused. A 0 for endAt does not mean
    // "not ended"; that is what null or a missing key is for.
    for (const char *json : {R"({"_id": 1})", R"({"startAt": "later"})", R"({"endAt": 0})",
                             R"({"duration": 1.5})", R"({"wordGoal": "500"})", R"({"author": 7})",
                             R"({"status": false})", R"({"data": "m1"})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(WritingMarathonModel::fromJson(parse(json)), FormatError);
    }
}

} // namespace
