/*
 * Draws a row of equal segments and wraps it, with a label above, as a form field. A click sets
 * the control's index first and then emits selectedByUser, on which the field reports the change
 * and calls the caller's callback. The field keeps no index of its own: reading and writing its
 * value go straight to the control. The index and the indicator's position are stored apart, so
 * the value is already final while the indicator still slides.
 */
#include "app/widgets/form/styled_toggle_field.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

SegmentedControl::SegmentedControl(QStringList options, int optionWidth, int height, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), optionWidth_(optionWidth)
{
    // An empty list still gets the width of one segment; three options of 100 px give 300.
    setFixedSize(optionWidth_ * std::max<qsizetype>(1, options_.size()), height);
    setCursor(Qt::PointingHandCursor);
}

void SegmentedControl::setOptions(QStringList options)
{
    // The selected index is kept, so new texts for the same choices leave the value alone.
    options_ = std::move(options);
    setFixedSize(optionWidth_ * std::max<qsizetype>(1, options_.size()), height());
    update();
}

void SegmentedControl::setSelected(int index, bool animated)
{
    selected_ = index;
    // A slide still running would go on writing indicatorPosition against the new one. The next
    // slide starts from wherever the indicator stopped.
    if (animation_) animation_->stop();
    if (animated)
        animation_ = Motion::animate(this, "indicatorPosition", indicator_, qreal(index), 300, QEasingCurve::InOutCubic);
    else
        setIndicatorPosition(index);
    update();
}

void SegmentedControl::setIndicatorPosition(qreal position)
{
    indicator_ = position;
    update();
}

QRect SegmentedControl::segmentRect(int index) const
{
    return {index * optionWidth_, 0, optionWidth_, height()};
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px outline falls whole inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(20, track.height() / 2);
    p.setPen(QPen(t.divider, 1));
    p.setBrush(t.classicPrimary);
    p.drawRoundedRect(track, radius, radius);

    if (selected_ >= 0 && selected_ < options_.size()) {
        // Mid-slide the position is a fraction: 0.5 with 100 px segments puts the left edge at 50.
        const QRectF indicator(indicator_ * optionWidth_, 0, optionWidth_, height());
        p.setPen(Qt::NoPen);
        p.setBrush(t.accentFill);
        p.drawRoundedRect(indicator.adjusted(1, 1, -1, -1), radius, radius);
    }

    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    for (int i = 0; i < options_.size(); ++i) {
        const QRect box = segmentRect(i).adjusted(6, 0, -6, 0);
        p.setPen(i == selected_ ? t.onAccent : t.textColor);
        p.drawText(box, Qt::AlignCenter, p.fontMetrics().elidedText(options_.at(i), Qt::ElideRight, box.width()));
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const int index = int(event->position().x()) / optionWidth_;
    if (index < 0 || index >= options_.size()) return;
    // Selected before the signal, so a listener that reads the value gets the new index. A click
    // on the segment already selected emits too.
    setSelected(index, true);
    Q_EMIT selectedByUser(index);
}

// The base reads options.initialValue before options is moved into options_; label_ and control_
// then read the member, which must stay declared ahead of them.
StyledToggleField::StyledToggleField(QString name, StyledToggleFieldOptions options, QWidget *parent)
    : QWidget(parent), FormField(std::move(name), {}, options.initialValue), options_(std::move(options)),
      label_(new FieldLabel(options_.label, this)),
      control_(new SegmentedControl(options_.options, options_.optionWidth, options_.height, this))
{
    setObjectName(this->name());
    label_->setObjectName(this->name() + QStringLiteral("Label"));
    control_->setObjectName(this->name() + QStringLiteral("Segments"));
    label_->setAlignment(options_.labelAlignment);
    control_->setSelected(options_.initialValue, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(options_.insets);
    column->setSpacing(12);
    column->addWidget(label_);
    column->addWidget(control_, 0, Qt::AlignLeft);
    connect(control_, &SegmentedControl::selectedByUser, this, [this](int index) {
        didChange();
        if (options_.onChanged) options_.onChanged(index);
    });
}

QVariant StyledToggleField::fieldValue() const
{
    return control_->selected();
}

void StyledToggleField::setFieldValue(const QVariant &value)
{
    // A value set by code jumps without a slide and emits no selectedByUser, so onChanged stays
    // silent.
    control_->setSelected(value.toInt(), false);
}
