/*
 * Paints a one-line card with an optional glyph and opens it through the overlay host as a dialog
 * attached to a widget. The card is drawn inset from the widget's edges, which leaves the shadow
 * room to spread. Without a host or a widget to attach to, nothing is created.
 */
#include "app/widgets/overlay/styled_tooltip.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/soft_shadow.h"

#include <QPainter>

namespace {
constexpr int shadowMargin = 8;
constexpr int rowHeight = 40;
constexpr int tipPadH = 16;

QFont textFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}
}  // namespace

StyledTooltip::StyledTooltip(QString text, QString glyph, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), glyph_(std::move(glyph))
{
    setObjectName(QStringLiteral("styledTooltip"));
}

QSize StyledTooltip::sizeHint() const
{
    // 250 + 16 by 40 + 16, so 266 by 56: the shadow's margin is added on both sides of the card.
    return {width_ + 2 * shadowMargin, rowHeight + 2 * shadowMargin};
}

void StyledTooltip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = currentTokens();
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    paintSoftShadow(p, card, 24, t.shadow, shadowMargin - 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(t.classicPrimary);
    p.drawRoundedRect(card, 24, 24);
    qreal x = card.left() + tipPadH;
    // The text style may carry no colour of its own; the general text colour then stands in.
    const QColor ink = t.text.bodyMedium.color.value_or(t.textColor);
    if (!glyph_.isEmpty()) {
        const QPixmap pm = glyphPixmap(glyph_, t.iconColor, 14, devicePixelRatioF());
        // Half of the glyph's 14 px above the centre line, which centres it vertically in the
        // card.
        p.drawPixmap(QPointF(x, card.center().y() - 7), pm);
        x += 14 + 8;
    }
    const QFont f = textFont(font());
    p.setFont(f);
    p.setPen(ink);
    // At the hinted width the card runs from 8 to 258. Without a glyph the text starts at 24 and
    // gets 218 px; with one it starts at 46 and gets 196. The ellipsis is measured with the same
    // font the painter uses, so the cut text fits this box.
    const QRectF textBox(x, card.top(), card.right() - tipPadH - x, card.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text_, Qt::ElideRight, int(textBox.width())));
}

void StyledTooltip::show(QWidget *attachTo, const QString &text, const QString &glyph)
{
    OverlayHost *host = OverlayHost::installed();
    if (!host || !attachTo) return;
    DialogOptions options;
    options.attachTo = attachTo;
    options.maskColor = Qt::transparent;
    options.fadeMs = 500;
    host->showDialog(new StyledTooltip(text, glyph), std::move(options));
}
