#pragma once

#include "core/utils/record.h"

#include <limits>

// The editor and window settings, kept in the profile and on the server.
struct DesktopSetting {
    QString fontSize = QStringLiteral("medium");
    int customFontSize = 14;
    QString fontFamily = QStringLiteral("system");
    QString editorWidth = QStringLiteral("default");
    QString editorBackground = QStringLiteral("default");
    int theme = 0;
    bool isAutoIndent = false;
    qint64 snapshotInterval = 60000; // milliseconds between two versions of a page
    QString defaultNotebookName;
    QString defaultRoute;
    bool enableCardFloatWindowClipboardWatcher = false;
    QString defaultCloseBehavior = QStringLiteral("close"); // "close" or "tray"
    bool isWordCountIncludeToken = false;
    bool enableWindowOpacity = false;
    int windowOpacity = 87;
    bool enableAlwaysOnTop = true;

    // The ranges the settings dialog offers. A value read from elsewhere (the service,
    // the stored profile) is brought into them: an opacity of 0 would hide the window,
    // a size of 0 or 5000 points leaves no page to write on, and an interval below a
    // minute would make every save a version.
    static constexpr int minCustomFontSize = 14;
    static constexpr int maxCustomFontSize = 28;
    static constexpr int minWindowOpacity = 10;
    static constexpr int maxWindowOpacity = 100;
    static constexpr qint64 snapshotIntervalUnit = 60000; // the dialog counts whole minutes
    static constexpr qint64 minSnapshotInterval = snapshotIntervalUnit;
    static constexpr qint64 maxSnapshotInterval =
            std::numeric_limits<qint64>::max() / snapshotIntervalUnit * snapshotIntervalUnit;

    VELU_RECORD(DesktopSetting)
};
VELU_FIELDS(DesktopSetting, VELU_FIELD(DesktopSetting, fontSize), VELU_FIELD(DesktopSetting, customFontSize),
            VELU_FIELD(DesktopSetting, fontFamily), VELU_FIELD(DesktopSetting, editorWidth),
            VELU_FIELD(DesktopSetting, editorBackground), VELU_FIELD(DesktopSetting, theme),
            VELU_FIELD(DesktopSetting, isAutoIndent), VELU_FIELD(DesktopSetting, snapshotInterval),
            VELU_FIELD(DesktopSetting, defaultNotebookName), VELU_FIELD(DesktopSetting, defaultRoute),
            VELU_FIELD(DesktopSetting, enableCardFloatWindowClipboardWatcher),
            VELU_FIELD(DesktopSetting, defaultCloseBehavior), VELU_FIELD(DesktopSetting, isWordCountIncludeToken),
            VELU_FIELD(DesktopSetting, enableWindowOpacity), VELU_FIELD(DesktopSetting, windowOpacity),
            VELU_FIELD(DesktopSetting, enableAlwaysOnTop))
