/*
 * Paints one half of a pill bar by hand: a shadow, a fill that follows the pressed and hover
 * state, then a centred glyph. Colours come from the current tokens at each paint, and a click
 * runs the stored callback if there is one.
 */
#include "app/widgets/overlay/snack_button.h"

#include "app/core/global/plain_text.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"

#include <QPainter>
#include <QPainterPath>

SnackButton::SnackButton(bool roundedLeft, bool roundedRight, QString glyph, std::function<void()> onPressed,
                         QString tooltip, QWidget *parent)
    : QAbstractButton(parent), left_(roundedLeft), right_(roundedRight), glyph_(std::move(glyph)),
      onPressed_(std::move(onPressed))
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(plainToolTip(tooltip));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
}

void SnackButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = currentTokens();
    // Elevation 2 shows as a slight shadow under the lower edge.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -2);
    const qreal rl = left_ ? 20 : 0;
    const qreal rr = right_ ? 20 : 0;
    // Walks the outline clockwise from the top left. Qt measures arc angles anticlockwise from
    // three o'clock, so each corner sweeps -90; a radius of 0 skips the arc and leaves that corner
    // square.
    const auto shape = [&](const QRectF &r) {
        QPainterPath path;
        path.moveTo(r.left() + rl, r.top());
        path.lineTo(r.right() - rr, r.top());
        if (rr > 0) path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
        path.lineTo(r.right(), r.bottom() - rr);
        if (rr > 0) path.arcTo(QRectF(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr), 0, -90);
        path.lineTo(r.left() + rl, r.bottom());
        if (rl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * rl, 2 * rl, 2 * rl), 270, -90);
        path.lineTo(r.left(), r.top() + rl);
        if (rl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * rl, 2 * rl), 180, -90);
        path.closeSubpath();
        return path;
    };
    QColor shadow = t.shadow;
    shadow.setAlphaF(shadow.alphaF() * 0.8);
    p.fillPath(shape(box.translated(0, 1.5)), shadow);
    QColor fill = t.snackButtonBackground;
    // Pressed is tested first because the pointer is normally over a pressed button too.
    if (isDown()) fill = fill.darker(110);
    else if (underMouse()) fill = t.dark ? fill.lighter(115) : fill.darker(104);
    p.fillPath(shape(box), fill);
    const QPixmap pm = glyphPixmap(glyph_, t.snackButtonIcon, t.iconSize, devicePixelRatioF());
    // The pixmap's size is in device pixels: 48 at a ratio of 2 is centred as 24.
    const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), pm);
}
