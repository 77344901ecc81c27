/*
 * Holds the named colour table, the Windows 11 test on a version text, and the two functions that
 * write the shared platform values. Start-up fills the flags from the current PlatformOs; a reset
 * puts back the defaults.
 */
#include "app/core/global/global.h"

#include "app/core/platform/platform_os.h"

const std::vector<std::pair<QString, QColor>> &Global::styles()
{
    static const std::vector<std::pair<QString, QColor>> named{
        {QStringLiteral("mint"), QColor::fromRgba(0xFF37BC98)},
        {QStringLiteral("grapefruit"), QColor::fromRgba(0xFFDA4453)},
        {QStringLiteral("bittersweet"), QColor::fromRgba(0xFFE9573F)},
        {QStringLiteral("sunflower"), QColor::fromRgba(0xFFF6BB42)},
        {QStringLiteral("grass"), QColor::fromRgba(0xFF8CC152)},
        {QStringLiteral("aqua"), QColor::fromRgba(0xFF3BAFDA)},
        {QStringLiteral("blue"), QColor::fromRgba(0xFF4A89DC)},
        {QStringLiteral("lavander"), QColor::fromRgba(0xFF967ADC)},
        {QStringLiteral("pink"), QColor::fromRgba(0xFFD770AD)},
    };
    return named;
}

QColor Global::style(const QString &name)
{
    // A linear, case-sensitive search: "mint" is found, while "Mint" falls through to the invalid
    // QColor.
    for (const auto &[key, colour] : styles())
        if (key == name)
            return colour;
    return {};
}

const QRegularExpression &Global::windows11BuildRegex()
{
    // "Build 22631" matches, as case is ignored; "build 19045" does not, because the first digit
    // after the blanks must be 2.
    static const QRegularExpression pattern(QStringLiteral("build[\\s]+2[\\d]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool Global::matchesWindows11(const QString &versionText)
{
    return windows11BuildRegex().match(versionText).hasMatch();
}

void Global::applyPlatform()
{
    const PlatformOs &os = PlatformOs::current();
    isDesktop = os.isDesktop();
    ctrlString = os.isMacOS() ? QStringLiteral("Cmd") : QStringLiteral("Ctrl");
    isWindows11 = os.isWindows() && matchesWindows11(os.versionText());
}

void Global::reset()
{
    // These values repeat the initialisers in the header, so a default changed there must be
    // changed here too.
    isDesktop = true;
    ctrlString = QStringLiteral("Ctrl");
    cardFloatWindowPosition = QPointF(-1, -1);
    mediaSize = QSizeF(0, 0);
    dataPath.clear();
    appVersion.clear();
    isWindows11 = false;
    isOnline = false;
}
