/*
 * Pins how desktop settings travel between JSON text and the DesktopSetting record. Test texts go
 * through parse into fromJson, which accepts a bare object or one wrapped under "data", fills
 * missing keys with defaults, throws FormatError on a wrong type and moves numbers that are out of
 * range to the nearest limit. The way back goes through toJson and reparse, so the comparison is
 * made on real JSON text. The tests share no state and can run in any order.
 */
#include "data/models/desktop_setting_model.h"
#include "data/models/profile_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

TEST(DesktopSettingJson, EmptyObjectGivesTheDefaults)
{
    const DesktopSetting s = DesktopSettingModel::fromJson(parse("{}"));
    // On its own this could still pass after a default was changed, because both sides may take it
    // from DesktopSetting; the literals below hold the actual values.
    EXPECT_EQ(s, DesktopSetting());
    // Spelled out: these defaults matter to every new installation.
    EXPECT_EQ(s.snapshotInterval, 60000);
    EXPECT_EQ(s.windowOpacity, 87);
    EXPECT_TRUE(s.enableAlwaysOnTop);
    EXPECT_EQ(s.customFontSize, 14);
    EXPECT_EQ(s.fontSize, QStringLiteral("medium"));
    EXPECT_EQ(s.fontFamily, QStringLiteral("system"));
    EXPECT_EQ(s.editorWidth, QStringLiteral("default"));
    EXPECT_EQ(s.editorBackground, QStringLiteral("default"));
    EXPECT_EQ(s.defaultCloseBehavior, QStringLiteral("close"));
    // Null counts as missing.
    EXPECT_EQ(DesktopSettingModel::fromJson(parse(R"({"windowOpacity": null, "enableAlwaysOnTop": null})")),
              DesktopSetting());
}

TEST(DesktopSettingJson, ReadsTheSettingsOfAnEnvelope)
{
    const DesktopSetting s = DesktopSettingModel::fromJson(
        parse(R"({"success": true, "data": {"theme": 2, "defaultCloseBehavior": "tray", "isAutoIndent": true}})"));
    // The expected record starts from the defaults, so this also checks that the keys not named in
    // the text, such as windowOpacity, are left alone by the three that are.
    EXPECT_EQ(s, DesktopSetting().copyWith([](DesktopSetting &d) {
        d.theme = 2;
        d.defaultCloseBehavior = QStringLiteral("tray");
        d.isAutoIndent = true;
    }));
}

TEST(DesktopSettingJson, RejectsValuesOfTheWrongType)
{
    // Wrong types are refused, not converted: 1 is no bool, "14" is no number, and 14.5 is not
    // rounded for an integer field. A "data" key holding null is an error too, although an empty
    // object gives the defaults.
    for (const char *json : {R"({"fontSize": 16})", R"({"customFontSize": "14"})", R"({"customFontSize": 14.5})",
                             R"({"isAutoIndent": 1})", R"({"snapshotInterval": "60000"})",
                             R"({"windowOpacity": 87.5})", R"({"enableAlwaysOnTop": "true"})",
                             R"({"data": null})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DesktopSettingModel::fromJson(parse(json)), FormatError);
    }
}

// What the service (or an older stored profile) sends is brought into the ranges the
// settings dialog offers: an invisible window, an unreadable page or a version on every
// save cannot come in from outside.
TEST(DesktopSettingJson, ValuesOutsideTheDialogsRangesAreBroughtIntoThem)
{
    // The three numbers are the values expected after reading, in the order font size, opacity,
    // interval; a row that sets one key expects the defaults 14, 87 and 60000 for the others.
    struct Case {
        const char *json;
        int customFontSize;
        int windowOpacity;
        qint64 snapshotInterval;
    };
    // The limits are 14 to 28, 10 to 100, and 60000 to maxSnapshotInterval, each tested on or next
    // to its edge. The value must be limited before it is narrowed to int: 1000000000000 cut to 32
    // bits first would be -727379968 and end at 10 instead of 100.
    const Case cases[] = {
        {R"({"windowOpacity": 0})", 14, 10, 60000},
        {R"({"windowOpacity": -40})", 14, 10, 60000},
        {R"({"windowOpacity": 9})", 14, 10, 60000},
        {R"({"windowOpacity": 10})", 14, 10, 60000},
        {R"({"windowOpacity": 100})", 14, 100, 60000},
        {R"({"windowOpacity": 250})", 14, 100, 60000},
        {R"({"windowOpacity": 1000000000000})", 14, 100, 60000},
        {R"({"customFontSize": 0})", 14, 87, 60000},
        {R"({"customFontSize": 13})", 14, 87, 60000},
        {R"({"customFontSize": 28})", 28, 87, 60000},
        {R"({"customFontSize": 29})", 28, 87, 60000},
        {R"({"customFontSize": 5000})", 28, 87, 60000},
        {R"({"customFontSize": -9000000000})", 14, 87, 60000},
        {R"({"snapshotInterval": -1})", 14, 87, 60000},
        {R"({"snapshotInterval": 0})", 14, 87, 60000},
        {R"({"snapshotInterval": 59999})", 14, 87, 60000},
        {R"({"snapshotInterval": 600000})", 14, 87, 600000},
        {R"({"snapshotInterval": 9223372036854775807})", 14, 87, DesktopSetting::maxSnapshotInterval},
        {R"({"success": true, "data": {"windowOpacity": 0, "customFontSize": 5000, "snapshotInterval": -60000}})",
         28, 10, 60000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const DesktopSetting s = DesktopSettingModel::fromJson(parse(c.json));
        EXPECT_EQ(s.customFontSize, c.customFontSize);
        EXPECT_EQ(s.windowOpacity, c.windowOpacity);
        EXPECT_EQ(s.snapshotInterval, c.snapshotInterval);
    }
    // An interval above the cap becomes the cap itself, so the cap has to be a multiple of 60000
    // as well.
    EXPECT_EQ(DesktopSetting::maxSnapshotInterval % 60000, 0) << "whole minutes, as the dialog shows them";

    // The stored profile holds its settings in the same form.
    const Profile stored = ProfileModel::fromJson(
        parse(R"({"user": {}, "desktopSetting": {"windowOpacity": 0, "customFontSize": 0, "snapshotInterval": -5}})"));
    // Stops the test here if the settings are absent, since the lines below dereference the
    // optional.
    ASSERT_TRUE(stored.desktopSetting);
    EXPECT_EQ(stored.desktopSetting->windowOpacity, 10);
    EXPECT_EQ(stored.desktopSetting->customFontSize, 14);
    EXPECT_EQ(stored.desktopSetting->snapshotInterval, 60000);
}

TEST(DesktopSettingJson, WritesEveryKeyInOrderAndRoundTrips)
{
    // The values stay inside the limits that fromJson applies, or the round trip would change
    // them. They also avoid the known defaults, for example 60 against 87 and false against true
    // for enableAlwaysOnTop, so a key that is lost on the way shows up as a difference.
    const DesktopSetting s{.fontSize = QStringLiteral("custom"),
                           .customFontSize = 18,
                           .fontFamily = QStringLiteral("LXGW"),
                           .editorWidth = QStringLiteral("wide"),
                           .editorBackground = QStringLiteral("custom"),
                           .theme = 3,
                           .isAutoIndent = true,
                           .snapshotInterval = 120000,
                           .defaultNotebookName = QStringLiteral("草稿"),
                           .defaultRoute = QStringLiteral("/slip-box"),
                           .enableCardFloatWindowClipboardWatcher = true,
                           .defaultCloseBehavior = QStringLiteral("tray"),
                           .isWordCountIncludeToken = true,
                           .enableWindowOpacity = true,
                           .windowOpacity = 60,
                           .enableAlwaysOnTop = false};
    const OrderedJsonObject json = DesktopSettingModel::toJson(s);
    // Order counts in this comparison and is not that of the struct: theme, isAutoIndent and
    // snapshotInterval come before editorWidth. It has to be checked on the OrderedJsonObject,
    // because a QJsonObject sorts its keys.
    EXPECT_EQ(json.keys(),
              (QStringList{"fontSize", "customFontSize", "fontFamily", "theme", "isAutoIndent", "snapshotInterval",
                           "editorWidth", "editorBackground", "defaultNotebookName", "defaultRoute",
                           "enableCardFloatWindowClipboardWatcher", "defaultCloseBehavior",
                           "isWordCountIncludeToken", "enableWindowOpacity", "windowOpacity", "enableAlwaysOnTop"}));
    EXPECT_EQ(json.value(QStringLiteral("customFontSize")).kind(), OrderedJson::Kind::integer);
    EXPECT_EQ(DesktopSettingModel::fromJson(reparse(json)), s);
    EXPECT_EQ(DesktopSettingModel::fromJson(reparse(DesktopSettingModel::toJson(DesktopSetting()))),
              DesktopSetting());
}

} // namespace
