/*
 * Paints a rounded, bordered panel whose fill is looked up in the current theme, and on request
 * masks the widget to the same corner radius at each resize.
 */
#include "app/widgets/panel/rounded_panel.h"

#include "app/core/theme/theme_application.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(Look look, QWidget *parent) : QWidget(parent), look_(look) {}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = currentTokens();
    // A pointer to a member of the tokens: `Look` gives it no default, so the creator must name
    // one.
    QColor fill = t.*look_.fill;
    // The opacity multiplies the token's own: 0.8 at 0.5 gives 0.4.
    fill.setAlphaF(fill.alphaF() * look_.fillOpacity);
    p.setPen(QPen(t.divider, 1));
    p.setBrush(fill);
    // Half a pixel in, so the one-pixel border falls on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look_.radius, look_.radius);
}

void RoundedPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!look_.clipsContent)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}
