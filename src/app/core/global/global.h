#pragma once

#include <QColor>
#include <QPointF>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <utility>
#include <vector>

// The window effect behind a translucent window on Windows 11.
struct WindowEffectSetting {
    enum class Effect { disabled, mica, acrylic };
    Effect effect = Effect::disabled;
    quint32 color = 0; // ARGB
    bool dark = false;
    bool operator==(const WindowEffectSetting &) const = default;
};

// Values many parts of the interface read. The constant ones are fixed here; the
// others are set once by start-up (dataPath, appVersion, the platform flags) or kept
// up to date by their one writer (isOnline by NetworkCubit, mediaSize by the window,
// cardFloatWindowPosition by the quick-capture window).
class Global {
public:
    Global() = delete;

    // Set by start-up from PlatformOs.
    static inline bool isDesktop = true;
    // The command modifier. Qt already names the Command key ControlModifier on macOS,
    // so this one modifier is Command there and Control on Windows and Linux.
    static constexpr Qt::KeyboardModifier ctrlKey = Qt::ControlModifier;
    // Its label in shortcut texts: "Cmd" on macOS, "Ctrl" elsewhere (set by start-up).
    static inline QString ctrlString = QStringLiteral("Ctrl");

    // The nine named note colours, in their order.
    static const std::vector<std::pair<QString, QColor>> &styles();
    // The colour of one name; invalid for an unknown name.
    static QColor style(const QString &name);

    static inline const WindowEffectSetting windowEffectLight{WindowEffectSetting::Effect::mica, 0xCC222222u, false};
    static inline const WindowEffectSetting windowEffectDark{WindowEffectSetting::Effect::mica, 0x22DDDDDDu, true};

    static constexpr QSize fullWindowSize{1042, 640};
    static constexpr QSize fullWindowMinimumSize{720, 480};

    // (-1, -1): not set, the quick-capture window is centred.
    static inline QPointF cardFloatWindowPosition{-1, -1};
    // The window's current logical size; 0 x 0 until the window has one.
    static inline QSizeF mediaSize{0, 0};

    static inline QString dataPath;
    static inline QString appVersion;
    static inline bool isWindows11 = false;
    // The last connectivity result: written only by NetworkCubit.
    static inline bool isOnline = false;

    // "build", blanks, a build number beginning with 2 (Windows 11 is 22000 and above).
    static const QRegularExpression &windows11BuildRegex();
    static bool matchesWindows11(const QString &versionText);

    // Sets the platform flags from the installed PlatformOs: isDesktop, ctrlString and,
    // on Windows only, isWindows11 from the version text.
    static void applyPlatform();
    // Every value back to its value before start-up (tests).
    static void reset();
};
