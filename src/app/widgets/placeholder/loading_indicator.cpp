/*
 * Paints an accent-coloured disc behind a small spinner child, which runs its own animation.
 */
#include "app/widgets/placeholder/loading_indicator.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/placeholder/circular_spinner.h"

#include <QPainter>

LoadingIndicator::LoadingIndicator(QWidget *parent)
    : QWidget(parent), spinner_(new CircularSpinner(16, 2, currentTokens().onAccent, this))
{
    setObjectName(QStringLiteral("loadingIndicator"));
    // 28 = 16 + 2 * 6: the spinner's size, its offset and the size hint have to change together.
    setFixedSize(28, 28);
    spinner_->move(6, 6);
}

void LoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTokens().accent);
    p.drawEllipse(QRectF(rect()));
}
