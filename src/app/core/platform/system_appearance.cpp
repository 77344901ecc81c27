/*
 * Tells whether the desktop prefers a dark look and what its locale is. The constructor takes the
 * locale and the palette's lightness, then asks the settings portal once and subscribes to its
 * changes. A later colour-scheme change goes through schemeOf to setColorScheme, which signals
 * only when the resulting answer flips.
 */
#include "app/core/platform/system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// A portal that does not answer must not hold up start-up.
constexpr int portalTimeoutMs = 500;

// Read answers a variant inside a variant (older portals one level less).
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

int schemeOf(const QVariant &value)
{
    bool ok = false;
    // Numbers above 2, and values that are no number, count as no preference: 7 gives 0.
    const uint scheme = unwrap(value).toUInt(&ok);
    return ok && scheme <= 2 ? int(scheme) : 0;
}
} // namespace

DesktopSystemAppearance::DesktopSystemAppearance(QObject *parent)
    : SystemAppearance(parent), localeName_(QLocale::system().name())
{
    // A palette needs a GUI application; without one the fallback stays light. Lightness runs from
    // 0 to 255, so a window colour of 32 counts as dark.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        paletteIsDark_ = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // A timeout or an error leaves colorScheme_ at 0, and the palette decides until a change is
    // signalled.
    const QDBusMessage answer = bus.call(read, QDBus::Block, portalTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
        colorScheme_ = schemeOf(answer.arguments().constFirst());
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

bool DesktopSystemAppearance::isDarkMode() const
{
    if (colorScheme_ == 1)
        return true;
    if (colorScheme_ == 2)
        return false;
    return paletteIsDark_;
}

QString DesktopSystemAppearance::localeName() const
{
    return localeName_;
}

void DesktopSystemAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == appearanceGroup && key == colorSchemeKey)
        setColorScheme(schemeOf(value.variant()));
}

void DesktopSystemAppearance::setColorScheme(int scheme)
{
    // Compared by result, not by scheme: going from 0 to 1 over a dark palette leaves the answer
    // dark and emits no signal.
    const bool wasDark = isDarkMode();
    colorScheme_ = scheme;
    if (isDarkMode() != wasDark)
        Q_EMIT darkModeChanged(isDarkMode());
}
