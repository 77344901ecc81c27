#include "app/widgets/scroll/adjustable_scroll_controller.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

AdjustableScrollController::AdjustableScrollController(QAbstractScrollArea *view) : QObject(view), view_(view)
{
    view->viewport()->installEventFilter(this);
}

AdjustableScrollController::~AdjustableScrollController() = default;

bool AdjustableScrollController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !view_ || watched != view_->viewport()) return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // Trackpad gestures bring pixel deltas in many small updates: they keep their own
    // distance, or each finger movement would jump 100 px.
    if (!wheel->pixelDelta().isNull() && wheel->phase() != Qt::NoScrollPhase) return false;
    QPoint angle = wheel->angleDelta();
    const bool horizontal = angle.y() == 0 || (wheel->modifiers() & Qt::AltModifier);
    int delta = horizontal ? (angle.x() != 0 ? angle.x() : angle.y()) : angle.y();
    if (delta == 0) return false;
    QScrollBar *bar = horizontal ? view_->horizontalScrollBar() : view_->verticalScrollBar();
    if (!bar || bar->maximum() <= bar->minimum()) return false;
    if (wheel->inverted()) delta = -delta;
    // The view's own step for this delta (what Qt would scroll), then 100 px more.
    const double notches = delta / 120.0;
    const int own = qRound(notches * QApplication::wheelScrollLines() * bar->singleStep());
    const int towardsEnd = own < 0 ? 1 : -1;  // a negative delta scrolls down
    const int target = bar->value() - own + towardsEnd * extra;
    bar->setValue(qBound(bar->minimum(), target, bar->maximum()));
    event->accept();
    return true;
}
