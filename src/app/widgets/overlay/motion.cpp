/*
 * Scales animation times by one shared factor and starts property animations, or sets the end
 * value directly when the scaled time is zero.
 */
#include "app/widgets/overlay/motion.h"

#include <QPropertyAnimation>
#include <cmath>

int Motion::duration(int ms)
{
    if (scale <= 0) return 0;
    // Rounded to whole milliseconds: 200 at scale 0.5 gives 100, and 1 at 0.4 gives 0, a jump.
    return static_cast<int>(std::lround(ms * scale));
}

QPropertyAnimation *Motion::animate(QObject *target, const QByteArray &property, const QVariant &from,
                                    const QVariant &to, int ms, QEasingCurve curve, std::function<void()> finished)
{
    const int scaled = duration(ms);
    if (scaled <= 0) {
        target->setProperty(property.constData(), to);
        if (finished) finished();
        return nullptr;
    }
    auto *animation = new QPropertyAnimation(target, property, target);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(scaled);
    animation->setEasingCurve(curve);
    if (finished) QObject::connect(animation, &QPropertyAnimation::finished, target, std::move(finished));
    // Deletes itself when it stops, so the returned pointer must not be kept beyond that.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}
