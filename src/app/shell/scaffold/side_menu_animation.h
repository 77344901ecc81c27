#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

// The side menu's animation controller: a value from 0 (hidden) to 1 (shown) run over
// 250 ms either way, and the value eased by the ease-in-out cubic (0.42, 0)-(0.58, 1).
class SideMenuAnimation : public QObject {
    Q_OBJECT

public:
    static constexpr int durationMs = 250;
    static constexpr int menuWidth = 300;

    explicit SideMenuAnimation(QObject *parent = nullptr);

    qreal value() const { return value_; }
    qreal eased() const { return easedOf(value_); }
    bool isAnimating() const;

    // Runs to 1 or to 0 from where the value is now.
    void forward();
    void reverse();
    // Sets the value without animation.
    void jumpTo(qreal value);

    static qreal easedOf(qreal t);
    // The width of the strip the menu occupies, and the left edge of the menu's content
    // inside it: in place at t = 1, pushed left much faster than the strip narrows.
    static qreal stripWidth(qreal t);
    static qreal contentOffset(qreal t);

Q_SIGNALS:
    void valueChanged(qreal value);

private:
    void runTo(qreal target);
    void setValue(qreal value);

    qreal value_ = 0;
    QVariantAnimation *animation_;
};
