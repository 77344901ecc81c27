/*
 * Runs a button as a small state machine: a click or start() narrows it to a circle, the end of
 * the narrowing fires the action, and stop() widens it back to idle. One animation serves both
 * directions and feeds setProgress, which lays out the child widgets again and repaints. The width
 * follows progress_, the corners and the cross-fade follow elapsedMs_ while narrowing, and a
 * separate ticker repaints the spinner. The circle stays until stop() is called; the end of the
 * action does not widen it.
 */
#include "app/widgets/button/loading_elevated_button.h"

#include "app/core/global/plain_text.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/soft_shadow.h"
#include "app/widgets/placeholder/circular_spinner.h"

#include <QGraphicsOpacityEffect>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr int narrowMs = 250;
constexpr int cornerMs = 125;
constexpr int fadeMs = 200;
}  // namespace

LoadingElevatedButton::LoadingElevatedButton(std::function<void()> onPressed, LoadingElevatedButtonOptions options,
                                             QWidget *parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), options_(std::move(options)),
      animation_(new QVariantAnimation(this))
{
    setFixedSize(options_.width, options_.height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(plainToolTip(options_.tooltip));
    // Reparenting hands ownership to the button, and mouse transparency lets a click on an icon
    // reach the button itself.
    for (QWidget *w : {options_.icon, options_.prefixIcon}) {
        if (!w) continue;
        w->setParent(this);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    animation_->setEasingCurve(QEasingCurve::InOutCirc);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Must be set before setProgress, because the layout it triggers reads elapsedMs_ for the
        // fade.
        elapsedMs_ = animation_->currentTime();
        setProgress(v.toReal());
    });
    connect(animation_, &QVariantAnimation::finished, this, &LoadingElevatedButton::onAnimationFinished);
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (shape_ == Shape::idle) narrow();  // taps while narrowed do nothing
    });
    layoutContent();
}

LoadingElevatedButton::~LoadingElevatedButton() = default;

void LoadingElevatedButton::setLabel(const QString &label)
{
    options_.label = label;
    // The label's width places the icons beside it (a language change alters it).
    layoutContent();
    update();
}

void LoadingElevatedButton::start()
{
    // Set even when a tap has already narrowed the button, so the flag follows start and stop and
    // not the shape.
    busy_ = true;
    // Unlike a tap, this also turns a button that is still widening back to narrowing.
    if (shape_ == Shape::idle || shape_ == Shape::widening) narrow();
}

void LoadingElevatedButton::stop()
{
    busy_ = false;
    if (shape_ == Shape::idle || shape_ == Shape::widening) return;
    actionPending_ = false;
    // Makes a zero-delay shot queued by narrow() stale, since the number it captured no longer
    // matches.
    ++generation_;
    shape_ = Shape::widening;
    animation_->stop();
    const int ms = Motion::duration(narrowMs);
    // With no animation time the whole return to idle happens inside this call.
    if (ms <= 0) {
        setProgress(0);
        onAnimationFinished();
        return;
    }
    animation_->setDirection(QAbstractAnimation::Backward);
    animation_->setDuration(ms);
    // Widen from wherever the narrowing stands.
    animation_->setCurrentTime(qRound(ms * progress_));
    animation_->start();
}

void LoadingElevatedButton::narrow()
{
    shape_ = Shape::narrowing;
    actionPending_ = true;
    const quint64 generation = ++generation_;
    // The ticker runs only when the spinner has a turning time; otherwise paintEvent passes a
    // phase of -1.
    if (Motion::duration(1000) > 0) {
        spinClock_.start();
        ticker_.start();
    }
    animation_->stop();
    const int ms = Motion::duration(narrowMs);
    if (ms <= 0) {
        // Puts the corner and the fade at their ends: 250 / 125 and 250 / 200 are both bounded to
        // 1.
        elapsedMs_ = narrowMs;
        setProgress(1);
        // The action still runs after the press returns, as it would after the animation.
        QTimer::singleShot(0, this, [this, generation] {
            // A stop() before the event loop gets here has raised generation_, so the old shot
            // neither runs the action nor touches the shape.
            if (generation == generation_) onAnimationFinished();
        });
        return;
    }
    animation_->setDirection(QAbstractAnimation::Forward);
    animation_->setDuration(ms);
    animation_->setCurrentTime(qRound(ms * progress_));
    animation_->start();
}

void LoadingElevatedButton::onAnimationFinished()
{
    if (shape_ == Shape::narrowing) {
        shape_ = Shape::narrowed;
        if (actionPending_) {
            // The shape and this flag change before the call, because the action may itself call
            // stop(), which must find the button narrowed in order to widen it.
            actionPending_ = false;
            if (onPressed_) onPressed_();  // not awaited: a coroutine action runs on its own
        }
    } else if (shape_ == Shape::widening) {
        shape_ = Shape::idle;
        // Cleared so the next narrowing begins with the idle corners and fully visible content.
        elapsedMs_ = 0;
        ticker_.stop();
        setProgress(0);
    }
}

void LoadingElevatedButton::setProgress(qreal p)
{
    progress_ = p;
    layoutContent();
    update();
}

qreal LoadingElevatedButton::shapeWidth() const
{
    // A 200 by 50 button at progress 0.5 is 200 + (50 - 200) * 0.5 = 125 wide; at 1 its width
    // equals its height.
    return options_.width + (options_.height - options_.width) * progress_;
}

// The widget keeps its full fixed size while the drawn shape shrinks, so only the drawn width
// takes clicks: at 125 of 200 px, x from 37.5 to 162.5. The height and the rounded corners are not
// tested.
bool LoadingElevatedButton::hitButton(const QPoint &pos) const
{
    const qreal w = shapeWidth();
    const qreal x = (width() - w) / 2;
    return pos.x() >= x && pos.x() <= x + w;
}

QColor LoadingElevatedButton::buttonColor() const
{
    const ThemeTokens &t = currentTokens();
    // A role is looked up in the current tokens at each call and so follows the look, while a
    // fixed colour stays the same.
    if (options_.colorRole) return t.*options_.colorRole;
    if (options_.color) return *options_.color;
    return t.dark ? t.card : t.accentFill;
}

// Centres the prefix and the icon or label as one group. The icons are child widgets and fade
// through opacity effects; the label is painted by paintEvent, so only its rectangle is kept here.
// A 16 px prefix with an 80 px label on a 200 px button makes a group of 16 + 8 + 80 = 104,
// starting at 48, with the label at 72.
void LoadingElevatedButton::layoutContent()
{
    // The content fades out over the first 200 ms of the narrowing.
    const qreal fade = shape_ == Shape::idle ? 0.0 : qBound(0.0, elapsedMs_ / fadeMs, 1.0);
    // Widening ties the fade to the progress and not to the clock: at progress 0.25 the content is
    // back to 0.75.
    const qreal contentOpacity = shape_ == Shape::widening ? 1.0 - progress_ : 1.0 - fade;
    int contentWidth = 0;
    const QFontMetrics fm(font());
    QWidget *main = options_.icon;
    const int mainWidth = main ? main->sizeHint().width() : fm.horizontalAdvance(options_.label);
    contentWidth = mainWidth;
    if (options_.prefixIcon) contentWidth += options_.prefixIcon->sizeHint().width() + 8;
    int x = (width() - contentWidth) / 2;
    int labelX = x;
    for (QWidget *w : {options_.prefixIcon, main}) {
        if (!w) continue;
        const QSize s = w->sizeHint();
        w->setGeometry(QRect(QPoint(x, (height() - s.height()) / 2), s));
        x += s.width() + 8;
        if (w == options_.prefixIcon) labelX = x;
        w->setVisible(contentOpacity > 0.01);
        if (contentOpacity < 0.99) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(w);
                w->setGraphicsEffect(effect);
            }
            effect->setOpacity(contentOpacity);
        } else {
            // Qt deletes the old effect here, so fully visible icons are drawn directly and the
            // next fade creates a new one.
            w->setGraphicsEffect(nullptr);
        }
    }
    // The 2 px give the text a little room beyond its measured advance.
    labelRect_ = QRectF(labelX, 0, mainWidth + 2, height());
}

void LoadingElevatedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = shapeWidth();
    const qreal h = options_.height;
    const QRectF box((width() - w) / 2, (height() - h) / 2, w, h);
    // Fully rounded within the first 125 ms of the narrowing.
    qreal cornerT = 0;
    if (shape_ == Shape::narrowing || shape_ == Shape::narrowed) cornerT = qBound(0.0, elapsedMs_ / cornerMs, 1.0);
    else if (shape_ == Shape::widening) cornerT = progress_;
    // With height 50 and a border radius of 20, half way gives 20 + (25 - 20) * 0.5 = 22.5, and
    // the end gives 25, a half circle on each side.
    const qreal radius = options_.borderRadius + (h / 2 - options_.borderRadius) * cornerT;
    const ThemeTokens &t = currentTokens();
    QRectF shadowBox = box.adjusted(1, 1, -1, -1);
    paintSoftShadow(p, shadowBox, radius, t.shadow, 2, 1);
    QColor fill = buttonColor();
    if (isDown() && shape_ == Shape::idle) fill = fill.darker(108);
    else if (underMouse() && shape_ == Shape::idle) fill = fill.lighter(104);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    const qreal fade = shape_ == Shape::idle ? 0.0 : qBound(0.0, elapsedMs_ / fadeMs, 1.0);
    const qreal spinnerOpacity = shape_ == Shape::widening ? progress_ : fade;
    const qreal contentOpacity = 1.0 - spinnerOpacity;
    // An icon replaces the label and paints itself as a child widget, so no text is drawn then.
    if (!options_.icon && contentOpacity > 0.01 && !options_.label.isEmpty()) {
        p.setOpacity(contentOpacity);
        p.setPen(currentTokens().onAccent);
        // Keeps a long label from spilling out of the shape as it narrows.
        p.setClipRect(box);
        p.drawText(labelRect_, Qt::AlignCenter, options_.label);
        p.setClipping(false);
    }
    if (spinnerOpacity > 0.01) {
        p.setOpacity(spinnerOpacity);
        qreal phase = -1;
        if (spinClock_.isValid() && ticker_.isActive()) {
            // The lower bound of 1 keeps the division valid if the duration is zero. With a period
            // of 1000, an elapsed 2300 ms gives a phase of 0.3.
            const double period = qMax(1, Motion::duration(1000));
            phase = std::fmod(double(spinClock_.elapsed()), period) / period;
        }
        const QRectF spin(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        paintSpinnerArc(p, spin, 2, options_.valueColor.value_or(currentTokens().onAccent), phase);
    }
    if ((hasFocus() && keyboardFocus_) && shape_ == Shape::idle) {
        p.setOpacity(1);
        QColor ring = currentTokens().onAccent;
        ring.setAlphaF(0.5);
        p.setPen(QPen(ring, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), qMax(0.0, radius - 2), qMax(0.0, radius - 2));
    }
}

void LoadingElevatedButton::focusInEvent(QFocusEvent *event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}
