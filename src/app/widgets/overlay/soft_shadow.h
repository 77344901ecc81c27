#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A soft drop shadow under a rounded box: a few widening translucent outlines,
// offset downwards. `spread` is how far it reaches beyond the box.
void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, QColor color, int spread = 8,
                     qreal offsetY = 2);
