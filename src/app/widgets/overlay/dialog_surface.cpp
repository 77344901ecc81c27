/*
 * Paints a rounded rectangle in a theme colour chosen by member pointer, and passes language
 * changes on to the virtual retranslate().
 */
#include "app/widgets/overlay/dialog_surface.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"

#include <QPainter>

DialogSurface::DialogSurface(qreal radius, Fill fill, QWidget *parent) : QWidget(parent), radius_(radius), fill_(fill)
{
    // Runs after construction, so the subclass's override is reached.
    onLanguageChange(this, [this] { retranslate(); });
}

void DialogSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTokens().*fill_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}
