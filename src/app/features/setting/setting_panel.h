#pragma once

#include <QAbstractButton>
#include <QWidget>

class ProfileCubit;
class QLabel;
class ThemeCubit;

// The theme switch of the setting panel: a two-position toggle whose knob slides to the
// dark end while the dark look shows, with a moon on it there and a sun at the light end.
class ThemeSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal knobPosition READ knobPosition WRITE setKnobPosition)

public:
    explicit ThemeSwitch(QWidget *parent = nullptr);

    void setDark(bool dark, bool animated);
    bool isDark() const { return dark_; }
    qreal knobPosition() const { return knob_; }
    void setKnobPosition(qreal position);
    QSize sizeHint() const override { return {52, 28}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool dark_ = false;
    qreal knob_ = 0;  // 0 at the light end, 1 at the dark end
};

// The narrow panel at the right edge of the writing screen: who is signed in, the way
// to the settings dialog, the feedback and release-notes pages, the theme switch, and
// the product's name and version.
class SettingPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 260;

    explicit SettingPanel(QWidget *parent = nullptr);
    SettingPanel(ProfileCubit *profile, ThemeCubit *theme, QWidget *parent = nullptr);

    QWidget *usernameLabel() const { return username_; }
    QString shownUsername() const;
    ThemeSwitch *themeSwitch() const { return switch_; }

    // The web pages of the feedback and release-notes entries; invalid when the build's
    // address is not an http or https one.
    static QUrl feedbackPage();
    static QUrl releaseNotesPage();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *entry(const QString &name, const QString &glyph, std::function<void()> onTap, QWidget *trailing = nullptr);
    void retranslate();

    ThemeCubit *theme_;
    QWidget *username_;
    ThemeSwitch *switch_;
    QList<std::pair<QLabel *, std::function<QString()>>> texts_;
};
