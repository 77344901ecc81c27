/*
 * Paints a rounded panel of limited size, centres it in the main scaffold and fades widgets in. A
 * screen fills the panel's column, passes the panel to frame() to be placed, and may call fadeIn()
 * on the panel or on a single widget.
 */
#include "app/features/auth/widgets/compact_screen_box.h"

#include "app/core/di/ui_factories.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

CompactScreenBox::CompactScreenBox(QSize maximum, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("compactScreenBox"));
    setMaximumSize(maximum);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 20, 12, 20);
    column_->setSpacing(0);
    // The colour is read at each paint, so a repaint is enough to follow the theme.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

QSize CompactScreenBox::sizeHint() const
{
    // A centred widget gets its hinted size, so hinting the maximum width keeps the box from
    // shrinking to its content: a 400 by 520 maximum gives 400 wide, with the height following the
    // content.
    return {maximumWidth(), QWidget::sizeHint().height()};
}

QColor CompactScreenBox::boxColor() const
{
    return currentTokens().dialogBackground;
}

void CompactScreenBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    p.fillPath(path, boxColor());
}

// The screen must not have a layout yet, as Qt won't replace an existing one.
QWidget *CompactScreenBox::frame(QWidget *screen, QWidget *content, const QString &location)
{
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box sits centred in the scaffold's content area.
    auto *centre = new QWidget;
    auto *centring = new QVBoxLayout(centre);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(content, 0, Qt::AlignCenter);
    QWidget *scaffold = UiFactories::mainScaffold.make(centre, false, {}, true, location);
    layout->addWidget(scaffold);
    return scaffold;
}

void CompactScreenBox::fadeIn(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Set before the effect is attached, so the widget doesn't show at full opacity before the
    // first step.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> target(widget);
    Motion::animate(effect, "opacity", 0.0, 1.0, fadeMs, QEasingCurve::Linear, [target] {
        // A finished fade leaves no effect behind (it would draw the content off-screen
        // for good); removed from the event loop, not from inside the animation's end.
        if (target)
            QMetaObject::invokeMethod(
                target.data(), [target] { if (target) target->setGraphicsEffect(nullptr); }, Qt::QueuedConnection);
    });
}
