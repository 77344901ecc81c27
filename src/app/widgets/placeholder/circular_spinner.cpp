/*
 * Draws a turning arc whose length swells and shrinks. While the widget is shown a timer asks for
 * repaints, and each paint takes its phase from the elapsed time, so a late tick does not slow the
 * turn. With a zero motion duration the timer is not started, and the paint passes a negative
 * phase for the still arc.
 */
#include "app/widgets/placeholder/circular_spinner.h"

#include "app/widgets/overlay/motion.h"

#include <QPainter>
#include <cmath>

CircularSpinner::CircularSpinner(int diameter, qreal strokeWidth, QColor color, QWidget *parent)
    : QWidget(parent), diameter_(diameter), stroke_(strokeWidth), color_(color)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void CircularSpinner::setColor(QColor color)
{
    color_ = color;
    update();
}

void CircularSpinner::showEvent(QShowEvent *)
{
    if (Motion::duration(1000) > 0) {
        clock_.start();
        ticker_.start();
    }
}

void CircularSpinner::hideEvent(QHideEvent *)
{
    ticker_.stop();
}

void paintSpinnerArc(QPainter &p, const QRectF &box, qreal strokeWidth, const QColor &color, qreal phase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half the pen lies outside the path it follows, so the arc is drawn further in, with half a
    // pixel to spare: 1.5 px for a stroke of 2.
    const qreal inset = strokeWidth / 2 + 0.5;
    const QRectF r = box.adjusted(inset, inset, -inset, -inset);
    int startDeg = 90;
    int spanDeg = 270;
    if (phase >= 0) {
        // Phase 0 starts at the top (90) with a span of 90; phase 0.5 starts at the bottom (-90)
        // with a span of 270.
        startDeg = 90 - int(phase * 360);
        // The arc breathes between a quarter and three quarters of the circle.
        spanDeg = 90 + int(180 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI)));
    }
    // Qt counts arcs in sixteenths of a degree and anticlockwise, so the negative span runs
    // clockwise.
    p.drawArc(r, startDeg * 16, -spanDeg * 16);
    p.restore();
}

void CircularSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qreal phase = -1;
    if (clock_.isValid() && ticker_.isActive()) {
        // The duration can drop to 0 while the timer runs; at least 1 keeps the division valid.
        const double period = qMax(1, Motion::duration(1000));
        phase = std::fmod(double(clock_.elapsed()), period) / period;
    }
    paintSpinnerArc(p, QRectF(rect()), stroke_, color_, phase);
}
