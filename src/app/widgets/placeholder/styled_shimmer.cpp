/*
 * Paints placeholder boxes swept by a highlight band, and stacks ten of them as the skeleton of a
 * list. Each box has its own timer and clock, started when it is shown. The band's place is worked
 * out in window coordinates and then shifted into the box, so boxes shown at the same moment show
 * parts of one band.
 */
#include "app/widgets/placeholder/styled_shimmer.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int sweepMs = 1500;
}

StyledShimmer::StyledShimmer(int width, int height, qreal radius, QWidget *parent)
    : QWidget(parent), radius_(radius)
{
    setObjectName(QStringLiteral("styledShimmer"));
    setFixedSize(width, height);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

StyledShimmer *StyledShimmer::round(QWidget *parent)
{
    return new StyledShimmer(16, 16, 8, parent);
}

void StyledShimmer::showEvent(QShowEvent *)
{
    // With a zero duration the timer stays off, and `paintEvent` ends after the base colour.
    if (Motion::duration(sweepMs) > 0) {
        clock_.start();
        ticker_.start();
    }
}

void StyledShimmer::hideEvent(QHideEvent *)
{
    ticker_.stop();
}

void StyledShimmer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = currentTokens();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(shape, t.shimmerBase);
    if (!ticker_.isActive()) return;
    // The band travels across the screen, so neighbouring boxes shimmer together.
    const int span = qMax(600, window()->width());
    const double phase = std::fmod(double(clock_.elapsed()), double(Motion::duration(sweepMs))) /
                         Motion::duration(sweepMs);
    // In a window 1000 wide the band's centre runs from -200 to 1200. It reaches 120 px to each
    // side, so it starts and ends out of sight, and the jump back is not seen.
    const qreal globalX = -200 + phase * (span + 400);
    // With the band at 500, a box whose left edge is 300 px into the window draws it at 200.
    const qreal localX = globalX - mapTo(window(), QPoint(0, 0)).x();
    QLinearGradient band(QPointF(localX - 120, 0), QPointF(localX + 120, 0));
    // The highlight itself at zero alpha, so the band's ends differ from its middle only in
    // opacity. Beyond the ends the gradient stays clear and the base colour shows.
    QColor clear = t.shimmerHighlight;
    clear.setAlpha(0);
    band.setColorAt(0, clear);
    band.setColorAt(0.5, t.shimmerHighlight);
    band.setColorAt(1, clear);
    p.fillPath(shape, band);
}

ListShimmer::ListShimmer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listShimmer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    rebuild();
}

void ListShimmer::rebuild()
{
    // Deletes the bars at once, which also takes them out of the layout; pointers got earlier from
    // `bars()` are dangling after this.
    qDeleteAll(bars_);
    bars_.clear();
    for (int i = 0; i < 10; ++i) {
        const int r = QRandomGenerator::global()->bounded(50);  // 0..49
        // Multiplied before dividing, since (50 + r) / 100 alone would be 0 in whole numbers; r =
        // 25 gives 375.
        auto *bar = new StyledShimmer(500 * (50 + r) / 100, 16, 4, this);
        layout()->addWidget(bar);
        bars_.append(bar);
    }
}
