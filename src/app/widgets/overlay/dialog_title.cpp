/*
 * Draws a one-line heading over a highlighter band and sizes itself to the text. Painting and
 * sizeHint() measure with the same titleFont(), built from the current theme, so the hint and the
 * drawn box agree.
 */
#include "app/widgets/overlay/dialog_title.h"

#include "app/core/theme/theme_application.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

DialogTitle::DialogTitle(QString title, QWidget *parent) : QWidget(parent), title_(std::move(title))
{
    setObjectName(QStringLiteral("dialogTitle"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DialogTitle::setTitle(QString title)
{
    title_ = std::move(title);
    // A new title changes the width hint, so the layout is told as well as the painter.
    updateGeometry();
    update();
}

QFont DialogTitle::titleFont() const
{
    return currentTokens().text.titleSmall.withWeight(700).toFont(font(), defaultFontFamilies());
}

QSize DialogTitle::sizeHint() const
{
    const QFontMetrics fm(titleFont());
    return {fm.horizontalAdvance(title_) + 2, fm.height()};
}

void DialogTitle::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
    QWidget::changeEvent(event);
}

void DialogTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeTokens &t = currentTokens();
    const QFont f = titleFont();
    const QFontMetrics fm(f);
    const QSize text(fm.horizontalAdvance(title_) + 2, fm.height());
    // Centres the text box vertically: a height of 40 with text 20 high starts it at 10. A narrow
    // widget shortens the box, and the title is then elided to fit.
    const QRectF box(0, (height() - text.height()) / 2.0, qMin(width(), text.width()), text.height());
    // A hard-edged band: both gradient stops at 0.26, from the bottom upwards.
    QLinearGradient band(box.bottomLeft(), box.topLeft());
    band.setColorAt(0, t.accent);
    band.setColorAt(0.26, t.accent);
    // With text 20 high the colour stops 5.2 above the bottom.
    band.setColorAt(0.2601, Qt::transparent);
    band.setColorAt(1, Qt::transparent);
    p.fillRect(box, band);
    p.setFont(f);
    p.setPen(t.text.titleSmall.color.value_or(t.textColor));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(title_, Qt::ElideRight, int(box.width())));
}
