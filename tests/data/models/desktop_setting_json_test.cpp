#include "data/models/desktop_setting_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;
using modeltest::reparse;

TEST(DesktopSettingJson, EmptyObjectGivesTheDefaults)
{
    const DesktopSetting s = DesktopSettingModel::fromJson(parse("{}"));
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
    EXPECT_EQ(s, DesktopSetting().copyWith([](DesktopSetting &d) {
        d.theme = 2;
        d.defaultCloseBehavior = QStringLiteral("tray");
        d.isAutoIndent = true;
    }));
}

TEST(DesktopSettingJson, RejectsValuesOfTheWrongType)
{
    for (const char *json : {R"({"fontSize": 16})", R"({"customFontSize": "14"})", R"({"customFontSize": 14.5})",
                             R"({"isAutoIndent": 1})", R"({"snapshotInterval": "60000"})",
                             R"({"windowOpacity": 87.5})", R"({"enableAlwaysOnTop": "true"})",
                             R"({"data": null})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(DesktopSettingModel::fromJson(parse(json)), FormatError);
    }
}

TEST(DesktopSettingJson, WritesEveryKeyInOrderAndRoundTrips)
{
    const DesktopSetting s{.fontSize = QStringLiteral("custom"),
                           .customFontSize = 18,
                           .fontFamily = QStringLiteral("LXGW"),
                           .editorWidth = QStringLiteral("wide"),
                           .editorBackground = QStringLiteral("custom"),
                           .theme = 3,
                           .isAutoIndent = true,
                           .snapshotInterval = 30000,
                           .defaultNotebookName = QStringLiteral("草稿"),
                           .defaultRoute = QStringLiteral("/slip-box"),
                           .enableCardFloatWindowClipboardWatcher = true,
                           .defaultCloseBehavior = QStringLiteral("tray"),
                           .isWordCountIncludeToken = true,
                           .enableWindowOpacity = true,
                           .windowOpacity = 60,
                           .enableAlwaysOnTop = false};
    const OrderedJsonObject json = DesktopSettingModel::toJson(s);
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
