#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>

class QObject;
class QPropertyAnimation;

// Every animation time of the interface goes through here, so tests can run them
// instantly (scale 0) and a person can slow them down to look.
struct Motion {
    static inline double scale = 1.0;

    // `ms` scaled; 0 or less means "jump to the end".
    static int duration(int ms);

    // Animates `property` of `target` from `from` to `to` over `ms` (scaled). With a zero
    // duration the end value is set and `finished` runs before this returns. The
    // animation belongs to `target`; null when it finished at once.
    static QPropertyAnimation *animate(QObject *target, const QByteArray &property, const QVariant &from,
                                       const QVariant &to, int ms, QEasingCurve curve = QEasingCurve::OutCubic,
                                       std::function<void()> finished = {});
};
