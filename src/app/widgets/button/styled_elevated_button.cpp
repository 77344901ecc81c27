/*
 * Paints a pill with a soft shadow and centres an optional glyph and the label on it as one group.
 * sizeHint and paintEvent both measure with labelFont, so the width asked for fits what is drawn.
 * A width or height given at construction replaces the measured one, and a click runs the stored
 * callback.
 */
#include "app/widgets/button/styled_elevated_button.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/overlay/soft_shadow.h"

#include <QFocusEvent>
#include <QPainter>

namespace {
constexpr int glyphSize = 14;

QFont labelFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}
}  // namespace

StyledElevatedButton::StyledElevatedButton(std::function<void()> onPressed, QString label, std::optional<int> width,
                                           std::optional<int> height, QString glyph, QWidget *parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), width_(width), height_(height),
      glyph_(std::move(glyph))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Only a full pair fixes the size; a single value acts through the size hints and leaves the
    // other dimension to the measured or default one.
    if (width_ && height_) setFixedSize(*width_, *height_);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
}

void StyledElevatedButton::setLabel(QString label)
{
    setText(label);
    updateGeometry();
    update();
}

QSize StyledElevatedButton::sizeHint() const
{
    const QFontMetrics fm(labelFont(font()));
    // A 50 px label with a glyph asks for 50 + 48 + 22 = 120 px.
    int w = fm.horizontalAdvance(text()) + 2 * 24;
    if (!glyph_.isEmpty()) w += glyphSize + 8;
    return {width_.value_or(w), height_.value_or(40)};
}

void StyledElevatedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = currentTokens();
    // The inset leaves room inside the widget for the shadow, with one more pixel below.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    const qreal radius = box.height() / 2;
    paintSoftShadow(p, box, radius, t.shadow, 2, 1);
    QColor fill = t.raisedButtonBackground;
    // Tested before hover, since the pointer is normally still over the button during a press.
    if (isDown()) fill = fill.darker(108);
    else if (underMouse()) fill = fill.lighter(104);
    // Only the fill fades when disabled; the label and glyph keep their full colour.
    if (!isEnabled()) fill.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    const QFont f = labelFont(font());
    const QFontMetrics fm(f);
    const int textW = fm.horizontalAdvance(text());
    int contentW = textW + (glyph_.isEmpty() ? 0 : glyphSize + 8);
    // In a 120 px wide widget the box is 118 px, so 72 px of content starts at 1 + (118 - 72) / 2
    // = 24 and the label after the glyph at 46.
    qreal x = box.left() + (box.width() - contentW) / 2;
    if (!glyph_.isEmpty()) {
        const QPixmap pm = glyphPixmap(glyph_, t.raisedButtonForeground, glyphSize, devicePixelRatioF());
        // An unknown glyph name gives a null pixmap: nothing is drawn, but its space stays.
        p.drawPixmap(QPointF(x, box.center().y() - glyphSize / 2.0), pm);
        x += glyphSize + 8;
    }
    p.setFont(f);
    p.setPen(t.raisedButtonForeground);
    p.drawText(QRectF(x, box.top(), textW + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if ((hasFocus() && keyboardFocus_)) {
        QColor ring = t.raisedButtonForeground;
        ring.setAlphaF(0.6);
        p.setPen(QPen(ring, 1));
        p.setBrush(Qt::NoBrush);
        // The radius shrinks by the same 2 px as the box, so the ring runs parallel to the edge.
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    }
}

void StyledElevatedButton::focusInEvent(QFocusEvent *event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}
