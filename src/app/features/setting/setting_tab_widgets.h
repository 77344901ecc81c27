#pragma once

#include <QAbstractButton>
#include <QStackedWidget>
#include <QWidget>

#include <functional>

class QLabel;

// The small pieces the settings dialog and panel are drawn with.

// One tab of the settings dialog's vertical tab bar: an 18 point icon with its label,
// highlighted while selected.
class SettingTabButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingTabButton(QString glyph, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString glyph_;
    bool hovered_ = false;
};

// The tab views: moving to another view slides it in vertically, from below when it
// lies further down the list, from above otherwise.
class SlidingStack : public QStackedWidget {
    Q_OBJECT

public:
    using QStackedWidget::QStackedWidget;
    void slideTo(int index);
};

// A rounded panel tinted a little towards the accent, read from the look at each paint.
class TintedPanel : public QWidget {
    Q_OBJECT

public:
    explicit TintedPanel(qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal radius_;
};

// A horizontal divider `height` high: a 1 px line in the light look and one
// `darkThickness` thick in the dark look (a faint hairline unless told otherwise),
// indented on both sides.
class ThinDivider : public QWidget {
    Q_OBJECT

public:
    explicit ThinDivider(int height, int indent = 0, qreal darkThickness = 0.2, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int indent_;
    qreal darkThickness_;
};

// A list row: an icon (none when `glyph` is empty), its label, an optional trailing
// element; tapping runs the action, a row without one does nothing.
class SettingEntry : public QWidget {
    Q_OBJECT

public:
    SettingEntry(QString glyph, std::function<void()> onTap, QWidget *trailing, QWidget *parent = nullptr);
    QLabel *label;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString glyph_;
    std::function<void()> onTap_;
};
