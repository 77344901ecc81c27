#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

// What the desktop says about its look and language.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether the desktop prefers a dark look now.
    virtual bool isDarkMode() const = 0;
    // The system's locale name ("en_US", "zh_CN"; "C" without a locale), read once.
    virtual QString localeName() const = 0;

Q_SIGNALS:
    void darkModeChanged(bool dark);
};

// The freedesktop settings portal's colour-scheme setting (1 prefers dark, 2 prefers
// light), followed while the program runs. Where there is no portal or it states no
// preference, the lightness of the desktop's window colour decides: the palette is
// read at construction, before the program applies its own theme over it.
class DesktopSystemAppearance final : public SystemAppearance {
    Q_OBJECT

public:
    explicit DesktopSystemAppearance(QObject *parent = nullptr);
    bool isDarkMode() const override;
    QString localeName() const override;

    // 0 no preference, 1 prefers dark, 2 prefers light (the portal's values).
    int colorScheme() const { return colorScheme_; }

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setColorScheme(int scheme);

    int colorScheme_ = 0;
    bool paletteIsDark_ = false;
    QString localeName_;
};
