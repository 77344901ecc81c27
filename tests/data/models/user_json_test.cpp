/*
 * Checks how UserModel reads a user from JSON, bare or inside a response envelope, and how it
 * writes one. The password is kept out on both sides: a password key in the input is ignored, and
 * the output has no such key. The token, in contrast, is read and written here; it is the profile
 * that blanks it. The other tests cover wrong types, the exact text written and the placeholder
 * built from an id.
 */
#include "data/models/user_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

TEST(UserJson, ReadsEveryKeyAndDefaultsTheMissingOnes)
{
    // Besides the known keys the input holds a password and an unknown key with an array. Both
    // must be passed over without an error, and the null updated must read as no date.
    const User user = UserModel::fromJson(parse(R"({
        "_id": "65f1c0ffee0000000000abcd", "username": "lin", "email": "lin@example.com",
        "inviteCode": "X1", "created": "2024-01-02T03:04:05.678Z", "updated": null,
        "regisetrPlatform": "desktop", "token": "tok", "password": "never read", "extra": [1]})"));
    EXPECT_EQ(user, (User{.id = QStringLiteral("65f1c0ffee0000000000abcd"),
                          .username = QStringLiteral("lin"),
                          .email = QStringLiteral("lin@example.com"),
                          .inviteCode = QStringLiteral("X1"),
                          .created = DateTime::utc(2024, 1, 2, 3, 4, 5, 678),
                          .regisetrPlatform = QStringLiteral("desktop"),
                          .token = QStringLiteral("tok")}));
    EXPECT_TRUE(user.password.isEmpty());
    EXPECT_EQ(UserModel::fromJson(parse("{}")), User());
}

TEST(UserJson, ReadsTheUserOfAResponseEnvelope)
{
    const User user = UserModel::fromJson(
        parse(R"({"success": true, "message": "ok", "data": {"_id": "u1", "username": "lin"}})"));
    EXPECT_EQ(user.id, QStringLiteral("u1"));
    EXPECT_EQ(user.username, QStringLiteral("lin"));
    // A failed response has null data. It must throw, or the caller would get an empty user that
    // looks like a valid one.
    EXPECT_THROW(UserModel::fromJson(parse(R"({"success": false, "message": "no", "data": null})")), FormatError);
}

TEST(UserJson, RejectsValuesOfTheWrongType)
{
    // 2024 is a leap year, but February still ends on the 29th, so the 30th is refused and not
    // moved to 1 March. The plain number in updated is not taken as a timestamp.
    for (const char *json : {R"({"_id": 5})", R"({"username": true})", R"({"email": {}})", R"({"token": []})",
                             R"({"created": "2024-02-30T00:00:00.000"})", R"({"updated": 1700000000})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(UserModel::fromJson(parse(json)), FormatError);
    }
}

TEST(UserJson, WritesEveryKeyInOrderWithoutThePassword)
{
    // Email, invite code and the update time are left unset to show how absent values are written.
    const User user{.id = QStringLiteral("u1"),
                    .username = QStringLiteral("lin"),
                    .password = QStringLiteral("secret"),
                    .created = DateTime::local(2024, 5, 6, 14, 3, 2, 123)};
    const OrderedJsonObject json = UserModel::toJson(user);
    // The key list has no password although the user above has one.
    EXPECT_EQ(json.keys(), (QStringList{"_id", "username", "email", "inviteCode", "created", "updated",
                                        "regisetrPlatform", "token"}));
    // Compares the exact bytes: no spaces, unset strings as "", an unset date as null, and a local
    // time with three fraction digits and no zone suffix.
    EXPECT_EQ(json.toJson(), QByteArray(R"({"_id":"u1","username":"lin","email":"","inviteCode":"",)"
                                        R"("created":"2024-05-06T14:03:02.123","updated":null,)"
                                        R"("regisetrPlatform":"","token":""})"));
}

TEST(UserJson, RoundTripsEveryFieldButThePassword)
{
    // The name is outside ASCII, created ends in 999 ms and 1 µs, and updated falls on a leap day
    // with no fraction, so each tests a different way of losing data in the text.
    const User user{.id = QStringLiteral("u1"),
                    .username = QStringLiteral("林"),
                    .email = QStringLiteral("a@b.c"),
                    .password = QStringLiteral("secret"),
                    .inviteCode = QStringLiteral("I"),
                    .created = DateTime::utc(2023, 12, 31, 23, 59, 59, 999, 1),
                    .updated = DateTime::local(2024, 2, 29, 0, 0, 0),
                    .regisetrPlatform = QStringLiteral("web"),
                    .token = QStringLiteral("t")};
    EXPECT_EQ(UserModel::fromJson(reparse(UserModel::toJson(user))),
              user.copyWith([](User &u) { u.password.clear(); }));
}

TEST(UserJson, PlaceholderHoldsOnlyTheId)
{
    // Story, notebook and sync log reads return this form when they hold just an id, so it has to
    // equal a user with nothing else set.
    EXPECT_EQ(UserModel::placeholder(QStringLiteral("u9")), User{.id = QStringLiteral("u9")});
}

} // namespace
