/*
 * Runs a value between 0 and 1 and derives the side menu's geometry from it. forward and reverse
 * go through runTo, and the animation's steps come back through setValue, where value_ changes and
 * valueChanged is emitted. The value itself runs linearly; easing is applied only in the static
 * functions.
 */
#include "app/shell/scaffold/side_menu_animation.h"

#include "app/widgets/overlay/motion.h"

#include <QPointF>
#include <QVariantAnimation>
#include <cmath>

namespace {
const QEasingCurve &easeInOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}
} // namespace

SideMenuAnimation::SideMenuAnimation(QObject *parent) : QObject(parent), animation_(new QVariantAnimation(this))
{
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setValue(v.toReal()); });
}

bool SideMenuAnimation::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void SideMenuAnimation::forward()
{
    runTo(1);
}

void SideMenuAnimation::reverse()
{
    runTo(0);
}

void SideMenuAnimation::jumpTo(qreal value)
{
    animation_->stop();
    setValue(value);
}

void SideMenuAnimation::runTo(qreal target)
{
    // Stopped first, so a run turned round midway starts from the present value. From 0.4 to 1 it
    // asks for 0.6 of 250, or 150 ms.
    animation_->stop();
    // The full run takes 250 ms; a run from part of the way takes its share.
    const int ms = Motion::duration(int(std::lround(durationMs * std::abs(target - value_))));
    if (ms <= 0) {
        setValue(target);
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(ms);
    animation_->start();
}

void SideMenuAnimation::setValue(qreal value)
{
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT valueChanged(value_);
}

qreal SideMenuAnimation::easedOf(qreal t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return easeInOut().valueForProgress(t);
}

qreal SideMenuAnimation::stripWidth(qreal t)
{
    return menuWidth * easedOf(t);
}

qreal SideMenuAnimation::contentOffset(qreal t)
{
    const qreal e = easedOf(t);
    // At t = 0.5 this is -300 * 0.5 * 151 / 2 = -11325, far outside a strip 150 wide; at t = 1 the
    // factor 1 - e makes it 0.
    return -menuWidth * (1 - e) * (1 + menuWidth * (1 - t)) / 2;
}
