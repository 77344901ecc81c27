/*
 * Lets the user drag the window by a bar. WindowDrag first asks the platform to run the move and
 * otherwise moves the window itself as the mouse moves; the press must come first, since it sets
 * the mode and the grab offset. MoveBar accepts the events WindowDrag handles and leaves the rest
 * to QWidget.
 */
#include "app/shell/window/move_bar.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"
#include "app/shell/window/window_actions.h"

#include <QMouseEvent>

bool WindowDrag::press(QWidget *from, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Cleared first, so that mouse moves during a system move do not shift the window as well.
    manualMove_ = false;
    const auto window = PlatformLayers::get().windowManager;
    // Only from a press: window managers start a move even with no button held.
    if (window && window->startSystemMove())
        return true;
    manualMove_ = true;
    // A frame at (100, 50) pressed at (130, 60) gives (30, 10); with the cursor at (200, 100),
    // move then puts the frame at (170, 90).
    grabOffset_ = event->globalPosition().toPoint() - from->window()->frameGeometry().topLeft();
    return true;
}

bool WindowDrag::move(QWidget *from, QMouseEvent *event)
{
    if (!manualMove_ || !(event->buttons() & Qt::LeftButton))
        return false;
    // A maximized window stays in place, yet the event counts as handled.
    if (!from->window()->isMaximized())
        from->window()->move(event->globalPosition().toPoint() - grabOffset_);
    return true;
}

bool WindowDrag::doubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Ends a manual move, so the window does not follow the cursor once its size has changed.
    manualMove_ = false;
    WindowActions::maximizeOrRestore();
    return true;
}

MoveBar::MoveBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moveBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoveBar::mousePressEvent(QMouseEvent *event)
{
    if (drag_.press(this, event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void MoveBar::mouseMoveEvent(QMouseEvent *event)
{
    if (drag_.move(this, event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void MoveBar::mouseReleaseEvent(QMouseEvent *event)
{
    drag_.release();
    QWidget::mouseReleaseEvent(event);
}

void MoveBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (drag_.doubleClick(event))
        event->accept();
    else
        QWidget::mouseDoubleClickEvent(event);
}
