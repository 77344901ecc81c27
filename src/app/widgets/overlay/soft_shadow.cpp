/*
 * Builds a blur from stacked translucent fills, so the caller paints the box itself afterwards to
 * cover the middle.
 */
#include "app/widgets/overlay/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>

void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, QColor color, int spread, qreal offsetY)
{
    if (spread <= 0 || color.alpha() == 0) return;
    painter.save();
    painter.setPen(Qt::NoPen);
    const qreal total = color.alphaF();
    for (int i = spread; i >= 1; --i) {
        // Outer rings faint, inner ones stronger; together they add up to `color`.
        const qreal t = 1.0 - qreal(i) / (spread + 1);
        // With a spread of 8, t runs from 1/9 outermost to 8/9 innermost, so alpha grows 64-fold.
        QColor c = color;
        c.setAlphaF(total * t * t / spread * 2.2);
        painter.setBrush(c);
        const QRectF r = box.adjusted(-i, -i + offsetY, i, i + offsetY);
        painter.drawRoundedRect(r, radius + i, radius + i);
    }
    painter.restore();
}
