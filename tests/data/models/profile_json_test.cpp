/*
 * Checks how ProfileModel turns a Profile into JSON and back: what it accepts, what it refuses
 * with FormatError and what it writes. The two directions differ on credentials: fromJson takes
 * those it finds in the text, while toJson keeps their keys and writes empty strings. A round trip
 * therefore matches the original after the access token, the local password and the user's token
 * are cleared. The write and round-trip tests share signedIn(), which fills in all three.
 */
#include "data/models/profile_model.h"
#include "data/models/user_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

// The credentials are non-empty so that a blanked one can be told from one that was not set.
// lastLogined carries 123 ms and 456 µs, so a round trip that cut the time to milliseconds would
// fail.
Profile signedIn()
{
    return Profile{.user = User{.id = QStringLiteral("u1"),
                                .username = QStringLiteral("lin"),
                                .created = DateTime::local(2024, 1, 2, 3, 4, 5, 6),
                                .token = QStringLiteral("user-token")},
                   .accessToken = QStringLiteral("access-token"),
                   .lastLoginName = QStringLiteral("lin"),
                   .locale = QStringLiteral("en_US"),
                   .appTheme = 1,
                   .dimissUpdateVersion = QStringLiteral("1.2.3"),
                   .desktopSetting = DesktopSetting{.theme = 2, .windowOpacity = 70},
                   .hasIntroduced = true,
                   .rememberPassword = true,
                   .lastLogined = DateTime::local(2024, 5, 6, 14, 3, 2, 123, 456),
                   .localPassword = QStringLiteral("pa55"),
                   .showSideMenu = false,
                   .isFollowSystemTheme = true,
                   .authenticated = true,
                   .hasFirstSynced = true,
                   .cardFloatWindowHeight = 400,
                   .cardFloatWindowWidth = 312.5};
}

TEST(ProfileJson, RequiresAUserObject)
{
    // A missing user, a null and a value that is not an object are all refused. The fifth input
    // shows that the nested user is taken out of a data envelope, since its null data is an error.
    // The last shows that the profile itself is not: its user sits under data and is not found.
    for (const char *json : {R"({})", R"({"user": null})", R"({"user": "u1"})", R"({"user": []})",
                             R"({"user": {"data": null}})", R"({"data": {"user": {}}})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ProfileModel::fromJson(parse(json)), FormatError);
    }
    // The smallest stored profile: the signed-out default.
    EXPECT_EQ(ProfileModel::fromJson(parse(R"({"user": {}})")), Profile());
}

TEST(ProfileJson, ReadsTheStoredProfile)
{
    // The user comes in a data envelope here and must read the same as a bare object.
    const Profile p = ProfileModel::fromJson(parse(R"({
        "user": {"data": {"_id": "u1", "username": "lin"}},
        "accessToken": "old-token", "lastLoginName": "lin", "locale": "en_US", "appTheme": 1,
        "dimissUpdateVersion": "1.2.3", "desktopSetting": {"theme": 2}, "hasIntroduced": true,
        "rememberPassword": true, "lastLogined": "2024-05-06T14:03:02.123", "localPassword": "old-pass",
        "showSideMenu": false, "isFollowSystemTheme": true, "authenticated": true, "hasFirstSynced": true,
        "cardFloatWindowHeight": 400, "cardFloatWindowWidth": 300.5})"));
    // The fields missing from the nested user keep their defaults.
    EXPECT_EQ(p.user, (User{.id = QStringLiteral("u1"), .username = QStringLiteral("lin")}));
    // Credentials an earlier run left in the clear are still read, so they can be moved.
    EXPECT_EQ(p.accessToken, QStringLiteral("old-token"));
    EXPECT_EQ(p.localPassword, QStringLiteral("old-pass"));
    // The stored setting holds just a theme, so the other settings must come out as
    // DesktopSetting's own defaults instead of failing the read.
    EXPECT_EQ(p.desktopSetting, DesktopSetting{.theme = 2});
    // The text has no zone suffix, so it is read as local time.
    EXPECT_EQ(p.lastLogined, DateTime::local(2024, 5, 6, 14, 3, 2, 123));
    // The text holds 400 without a fraction; a real field takes a whole number as well as 300.5.
    EXPECT_EQ(p.cardFloatWindowHeight, 400.0);
    EXPECT_EQ(p.cardFloatWindowWidth, 300.5);
    EXPECT_FALSE(p.showSideMenu);
    EXPECT_TRUE(p.hasIntroduced && p.rememberPassword && p.isFollowSystemTheme && p.authenticated &&
                p.hasFirstSynced);

    // A null setting is read as no setting, not as one filled with defaults.
    EXPECT_FALSE(ProfileModel::fromJson(parse(R"({"user": {}, "desktopSetting": null})")).desktopSetting);
}

TEST(ProfileJson, RejectsValuesOfTheWrongType)
{
    // No value is converted to fit: "400" is not taken as a number, "yes" is not a flag, and 0.5
    // is refused for the integer appTheme instead of being rounded. The last input fails inside
    // the user, and that error leaves the profile read as the same FormatError.
    for (const char *json :
         {R"({"user": {}, "accessToken": 1})", R"({"user": {}, "appTheme": "dark"})",
          R"({"user": {}, "appTheme": 0.5})", R"({"user": {}, "desktopSetting": "default"})",
          R"({"user": {}, "desktopSetting": {"theme": "2"}})", R"({"user": {}, "lastLogined": "never"})",
          R"({"user": {}, "showSideMenu": "yes"})", R"({"user": {}, "cardFloatWindowHeight": "400"})",
          R"({"user": {"created": 5}})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ProfileModel::fromJson(parse(json)), FormatError);
    }
}

TEST(ProfileJson, WritesEveryKeyInOrderWithTheCredentialsEmpty)
{
    // The profile goes in with all three credentials set, so the empty values below come from
    // toJson.
    const OrderedJsonObject json = ProfileModel::toJson(signedIn());
    // Both lists are compared in order, so a key that is moved, added or dropped fails here.
    EXPECT_EQ(json.keys(), (QStringList{"user", "accessToken", "lastLoginName", "locale", "appTheme",
                                        "dimissUpdateVersion", "desktopSetting", "hasIntroduced",
                                        "rememberPassword", "lastLogined", "localPassword", "showSideMenu",
                                        "isFollowSystemTheme", "authenticated", "hasFirstSynced",
                                        "cardFloatWindowHeight", "cardFloatWindowWidth"}));
    // The credential keys stay in the output with an empty string, not null and not left out.
    EXPECT_EQ(json.value(QStringLiteral("accessToken")), OrderedJson(QString()));
    EXPECT_EQ(json.value(QStringLiteral("localPassword")), OrderedJson(QString()));
    EXPECT_EQ(json.value(QStringLiteral("user")).toObject().value(QStringLiteral("token")), OrderedJson(QString()));
    const QByteArray text = json.toJson();
    // Searching the whole text also catches a secret that ends up under some other key.
    for (const char *secret : {"access-token", "pa55", "user-token"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // The window sizes stay reals, so a whole size is written as one.
    EXPECT_TRUE(text.contains(R"("cardFloatWindowHeight":400.0,"cardFloatWindowWidth":312.5})"));
    // signedIn() sets no font size, so "medium" is the default being written, and fontSize comes
    // first in the nested object.
    EXPECT_TRUE(text.contains(R"("desktopSetting":{"fontSize":"medium",)"));

    // With nobody signed in, the optional fields are written as null but the user is still a full
    // object, because fromJson refuses a profile without one.
    const OrderedJsonObject signedOut = ProfileModel::toJson(Profile());
    EXPECT_TRUE(signedOut.value(QStringLiteral("desktopSetting")).isNull());
    EXPECT_TRUE(signedOut.value(QStringLiteral("lastLogined")).isNull());
    EXPECT_EQ(signedOut.value(QStringLiteral("user")).toObject(), UserModel::toJson(User()));
}

TEST(ProfileJson, RoundTripsEverythingButTheCredentials)
{
    const Profile p = signedIn();
    // The edit is made on a copy, so p keeps its credentials. A further field belongs in this list
    // if toJson stops writing it.
    EXPECT_EQ(ProfileModel::fromJson(reparse(ProfileModel::toJson(p))), p.copyWith([](Profile &c) {
        c.accessToken.clear();
        c.localPassword.clear();
        c.user.token.clear();
    }));
    // The default profile holds no credentials, so it must come back with no allowance made.
    EXPECT_EQ(ProfileModel::fromJson(reparse(ProfileModel::toJson(Profile()))), Profile());
}

} // namespace
