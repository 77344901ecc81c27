#include "app/shell/window/move_bar.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"
#include "app/shell/window/window_actions.h"

#include <QMouseEvent>

MoveBar::MoveBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("moveBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoveBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    manualMove_ = false;
    const auto window = PlatformLayers::get().windowManager;
    // Only from a press: window managers start a move even with no button held.
    if (window && window->startSystemMove()) {
        event->accept();
        return;
    }
    manualMove_ = true;
    grabOffset_ = event->globalPosition().toPoint() - this->window()->frameGeometry().topLeft();
    event->accept();
}

void MoveBar::mouseMoveEvent(QMouseEvent *event)
{
    if (manualMove_ && (event->buttons() & Qt::LeftButton)) {
        if (!this->window()->isMaximized())
            this->window()->move(event->globalPosition().toPoint() - grabOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void MoveBar::mouseReleaseEvent(QMouseEvent *event)
{
    manualMove_ = false;
    QWidget::mouseReleaseEvent(event);
}

void MoveBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        manualMove_ = false;
        WindowActions::maximizeOrRestore();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
