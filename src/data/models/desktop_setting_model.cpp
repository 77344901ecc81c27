/*
 * Converts the desktop settings between the service's JSON and the DesktopSetting entity. Reading
 * falls back to the entity's own defaults key by key and forces three numbers into their permitted
 * ranges. Writing emits the values as they stand, without checking those ranges again.
 */
#include "data/models/desktop_setting_model.h"

#include "data/core/json_reader.h"

#include <algorithm>

namespace DesktopSettingModel {

DesktopSetting fromJson(const QJsonObject &json)
{
    const QString name = QStringLiteral("DesktopSetting");
    const JsonReader r(JsonReader::unwrapData(json, name), name);
    // Untouched defaults; each read below names its own field here as the fallback, so changing a
    // default in DesktopSetting changes it here too.
    const DesktopSetting d;
    DesktopSetting s;
    s.fontSize = r.text("fontSize", d.fontSize);
    // Read and clamped as 64 bits before narrowing to int: 4294967316 cut to 32 bits would turn
    // into 20, while here it becomes the maximum.
    s.customFontSize = int(std::clamp<qint64>(r.integer<qint64>("customFontSize", d.customFontSize),
                                              DesktopSetting::minCustomFontSize, DesktopSetting::maxCustomFontSize));
    s.fontFamily = r.text("fontFamily", d.fontFamily);
    // The theme has no range check, so a number the application does not know passes through
    // unchanged.
    s.theme = r.integer<int>("theme", d.theme);
    s.isAutoIndent = r.boolean("isAutoIndent", d.isAutoIndent);
    // The interval stays 64 bits wide in the entity, so it needs no narrowing after the clamp.
    s.snapshotInterval = std::clamp(r.integer<qint64>("snapshotInterval", d.snapshotInterval),
                                    DesktopSetting::minSnapshotInterval, DesktopSetting::maxSnapshotInterval);
    s.editorWidth = r.text("editorWidth", d.editorWidth);
    s.editorBackground = r.text("editorBackground", d.editorBackground);
    s.defaultNotebookName = r.text("defaultNotebookName", d.defaultNotebookName);
    s.defaultRoute = r.text("defaultRoute", d.defaultRoute);
    s.enableCardFloatWindowClipboardWatcher =
        r.boolean("enableCardFloatWindowClipboardWatcher", d.enableCardFloatWindowClipboardWatcher);
    s.defaultCloseBehavior = r.text("defaultCloseBehavior", d.defaultCloseBehavior);
    s.isWordCountIncludeToken = r.boolean("isWordCountIncludeToken", d.isWordCountIncludeToken);
    s.enableWindowOpacity = r.boolean("enableWindowOpacity", d.enableWindowOpacity);
    // Clamped before narrowing for the same reason as the font size; a value below the minimum is
    // raised to it and not refused.
    s.windowOpacity = int(std::clamp<qint64>(r.integer<qint64>("windowOpacity", d.windowOpacity),
                                             DesktopSetting::minWindowOpacity, DesktopSetting::maxWindowOpacity));
    s.enableAlwaysOnTop = r.boolean("enableAlwaysOnTop", d.enableAlwaysOnTop);
    return s;
}

// The keys must match those in fromJson letter for letter: a key that differs would be read as
// missing, and the setting would silently return to its default.
OrderedJsonObject toJson(const DesktopSetting &s)
{
    return {
        {QStringLiteral("fontSize"), s.fontSize},
        {QStringLiteral("customFontSize"), s.customFontSize},
        {QStringLiteral("fontFamily"), s.fontFamily},
        {QStringLiteral("theme"), s.theme},
        {QStringLiteral("isAutoIndent"), s.isAutoIndent},
        {QStringLiteral("snapshotInterval"), s.snapshotInterval},
        {QStringLiteral("editorWidth"), s.editorWidth},
        {QStringLiteral("editorBackground"), s.editorBackground},
        {QStringLiteral("defaultNotebookName"), s.defaultNotebookName},
        {QStringLiteral("defaultRoute"), s.defaultRoute},
        {QStringLiteral("enableCardFloatWindowClipboardWatcher"), s.enableCardFloatWindowClipboardWatcher},
        {QStringLiteral("defaultCloseBehavior"), s.defaultCloseBehavior},
        {QStringLiteral("isWordCountIncludeToken"), s.isWordCountIncludeToken},
        {QStringLiteral("enableWindowOpacity"), s.enableWindowOpacity},
        {QStringLiteral("windowOpacity"), s.windowOpacity},
        {QStringLiteral("enableAlwaysOnTop"), s.enableAlwaysOnTop},
    };
}

} // namespace DesktopSettingModel
