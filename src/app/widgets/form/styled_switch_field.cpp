/*
 * Draws and drives a two-position switch and wraps it as a form field. The control keeps the
 * logical position in on_ and the drawn one in thumb_; slides and drags both move the thumb
 * through setThumbPosition. A click, or a drag that ends at the other side, updates on_ and then
 * emits toggledByUser, which the field passes on as didChange and onChanged. setOn by itself emits
 * nothing, so values set by code stay silent.
 */
#include "app/widgets/form/styled_switch_field.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

SwitchControl::SwitchControl(int width, int height, int spacing, QColor onColor, QColor offColor, QWidget *parent)
    : QAbstractButton(parent), spacing_(spacing), onColor_(onColor), offColor_(offColor)
{
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // on_ is the state here; Qt's own checked flag would be a second copy that flips on each
    // click.
    setCheckable(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        setOn(!on_, true);
        Q_EMIT toggledByUser(on_);
    });
}

void SwitchControl::setTexts(QString onText, QString offText)
{
    onText_ = std::move(onText);
    offText_ = std::move(offText);
    update();
}

qreal SwitchControl::travel() const
{
    // At a width of 56 this is 56 - 12 - 20 = 24 px. It is 0 when the thumb has no room, and
    // mouseMoveEvent checks for that before dividing by it.
    return std::max<qreal>(0, width() - 2 * padding - thumbSize);
}

void SwitchControl::setOn(bool on, bool animated)
{
    on_ = on;
    // A slide still running would go on writing thumbPosition against the new target.
    if (animation_) animation_->stop();
    const qreal target = on ? 1.0 : 0.0;
    if (animated)
        animation_ = Motion::animate(this, "thumbPosition", thumb_, target, 300, QEasingCurve::InOutCubic);
    else
        setThumbPosition(target);
    // The thumb's colour and the text follow on_, so they change at once, even if the thumb has
    // not moved yet.
    update();
}

void SwitchControl::setThumbPosition(qreal position)
{
    thumb_ = std::clamp<qreal>(position, 0, 1);
    update();
}

QRectF SwitchControl::thumbRect() const
{
    // In a 56 x 24 control the thumb's left edge runs from 6 (off) to 30 (on), with 2 px above and
    // below.
    return {padding + thumb_ * travel(), (height() - thumbSize) / 2.0, qreal(thumbSize), qreal(thumbSize)};
}

void SwitchControl::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline fully inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(24, track.height() / 2);
    p.setPen(QPen(t.divider, 1));
    p.setBrush(t.bottomBar);
    p.drawRoundedRect(track, radius, radius);

    const QRectF thumb = thumbRect();
    p.setPen(Qt::NoPen);
    p.setBrush(thumbColor());
    p.drawEllipse(thumb);

    // The text of the position sits in the free part of the track, beside the thumb.
    const QString text = on_ ? onText_ : offText_;
    if (text.isEmpty()) return;
    // Leaves half the spacing between text and thumb. At 56 px wide with a spacing of 8, the on
    // text spans 6 to 26 before a thumb at 30, and the off text 30 to 50 after a thumb ending at
    // 26.
    QRectF textBox = on_ ? QRectF(padding, 0, thumb.left() - spacing_ - padding + spacing_ / 2.0, height())
                         : QRectF(thumb.right() + spacing_ / 2.0, 0, width() - padding - thumb.right() - spacing_ / 2.0,
                                  height());
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(t.textColor);
    p.drawText(textBox, Qt::AlignCenter, p.fontMetrics().elidedText(text, Qt::ElideRight, int(textBox.width())));
}

void SwitchControl::mousePressEvent(QMouseEvent *event)
{
    pressX_ = event->position().x();
    dragged_ = false;
    QAbstractButton::mousePressEvent(event);
}

void SwitchControl::mouseMoveEvent(QMouseEvent *event)
{
    if (pressX_ && travel() > 0) {
        const qreal dx = event->position().x() - *pressX_;
        // Up to 3 px still counts as a click. Once past that, the press stays a drag even if the
        // pointer comes back.
        if (std::abs(dx) > 3) dragged_ = true;
        // Measured from the end the switch rests at: with 24 px of travel, moving 12 px left from
        // on gives 0.5. Overshoot is clamped by setThumbPosition.
        if (dragged_) setThumbPosition((on_ ? 1.0 : 0.0) + dx / travel());
    }
    QAbstractButton::mouseMoveEvent(event);
}

void SwitchControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragged_) {
        // A drag decides by where the thumb was let go.
        const bool on = thumb_ >= 0.5;
        pressX_.reset();
        dragged_ = false;
        // The base handler is skipped after a drag, because it could emit clicked and toggle a
        // second time. The pressed state it would have cleared is cleared here.
        setDown(false);
        const bool changed = on != on_;
        // Runs without a change too, so that a thumb dragged less than halfway slides back to its
        // end.
        setOn(on, true);
        if (changed) Q_EMIT toggledByUser(on_);
        return;
    }
    pressX_.reset();
    QAbstractButton::mouseReleaseEvent(event);
}

StyledSwitchField::StyledSwitchField(QString name, StyledSwitchFieldOptions options, QWidget *parent)
    : QWidget(parent), FormField(std::move(name), {}, options.initialValue), options_(std::move(options)),
      label_(new FieldLabel(options_.label, this)),
      switch_(new SwitchControl(options_.width, options_.height, options_.spacing,
                                options_.onColor.value_or(currentTokens().switchOn),
                                options_.offColor.value_or(currentTokens().switchOff), this))
{
    setObjectName(this->name());
    label_->setObjectName(this->name() + QStringLiteral("Label"));
    switch_->setObjectName(this->name() + QStringLiteral("Switch"));
    switch_->setTexts(options_.onText, options_.offText);
    switch_->setOn(options_.initialValue, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(options_.insets);
    column->setSpacing(12);
    column->addWidget(label_);
    column->addWidget(switch_, 0, Qt::AlignLeft);
    connect(switch_, &SwitchControl::toggledByUser, this, [this](bool on) {
        didChange();
        if (options_.onChanged) options_.onChanged(on);
    });
}

void StyledSwitchField::setTexts(QString onText, QString offText)
{
    switch_->setTexts(std::move(onText), std::move(offText));
}

QVariant StyledSwitchField::fieldValue() const
{
    return switch_->isOn();
}

void StyledSwitchField::setFieldValue(const QVariant &value)
{
    switch_->setOn(value.toBool(), false);
}
