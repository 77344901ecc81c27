/*
 * Draws a centred glyph on a small square button and runs a replaceable callback on click. Enter
 * and leave events keep the hover flag, and the glyph's colour is chosen from it at paint time, so
 * a change of state only has to request a repaint.
 */
#include "app/widgets/button/hover_icon_button.h"

#include "app/core/global/plain_text.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"

#include <QFocusEvent>
#include <QPainter>

HoverIconButton::HoverIconButton(QString glyph, std::function<void()> onTap, int glyphSize,
                                 std::optional<QColor> color, QString tooltip, QWidget *parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), onTap_(std::move(onTap)), glyphSize_(glyphSize),
      color_(color)
{
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(plainToolTip(tooltip));
    // The callback is read at click time, so one set later through setOnTap needs no new
    // connection; an empty one makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void HoverIconButton::setGlyph(QString glyph)
{
    glyph_ = std::move(glyph);
    update();
}

void HoverIconButton::setTooltipText(QString text)
{
    setToolTip(plainToolTip(text));
}

QColor HoverIconButton::glyphColor() const
{
    // Hover wins even over a fixed colour.
    if (hovered_) return currentTokens().accent;
    return color_.value_or(currentTokens().iconColor);
}

void HoverIconButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverIconButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        QColor splash = currentTokens().splash;
        splash.setAlphaF(0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(splash);
        // Qt caps a corner radius at half the side, so 24 on a 30 px square gives a full circle.
        p.drawRoundedRect(QRectF(rect()), 24, 24);
    }
    if ((hasFocus() && keyboardFocus_)) {
        QColor ring = currentTokens().accent;
        ring.setAlphaF(0.4);
        p.setPen(QPen(ring, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    }
    const QPixmap pm = glyphPixmap(glyph_, glyphColor(), glyphSize_, devicePixelRatioF());
    if (pm.isNull()) return;
    // The pixmap's size counts device pixels: 32 px at ratio 2 is 16 logical pixels, placed at (30
    // - 16) / 2 = 7.
    const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), pm);
}

void HoverIconButton::focusInEvent(QFocusEvent *event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}
