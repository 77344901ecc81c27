/*
 * Lays out the title bar and lets its bare areas drag the window. The constructor places the move
 * bar, the actions and the caption buttons in an order that depends on the platform, and gives the
 * free width to the move bar, else to an expanding action, else to a spacer. The mouse handlers
 * pass what reaches the bar to its own WindowDrag, separate from the one in MoveBar, and hand an
 * event that it declines to QWidget.
 */
#include "app/shell/window/window_title_bar.h"

#include "app/core/platform/platform_os.h"
#include "app/shell/window/move_bar.h"
#include "app/shell/window/window_buttons.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QMouseEvent>

WindowTitleBar::WindowTitleBar(QList<QWidget *> actions, bool showWindowButtons, bool showMaximize, bool showMoveBar,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowTitleBar"));
    setFixedHeight(height);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (showMoveBar)
        moveBar_ = new MoveBar(this);
    // Without a move bar of its own the free width goes to an action that fills it (the
    // writing toolbar's move bar), else to a spacer.
    const bool actionFills = std::any_of(actions.begin(), actions.end(), [](const QWidget *action) {
        // Expanding and MinimumExpanding carry this flag, Preferred does not. The list must hold
        // no null pointer.
        return action->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    });

    if (PlatformOs::current().isWindows()) {
        if (moveBar_)
            layout->addWidget(moveBar_, 1);
        else if (!actionFills)
            layout->addStretch(1);
        // Adding an action to the layout makes it a child of the bar, which then deletes it.
        for (QWidget *action : actions)
            layout->addWidget(action);
        if (showWindowButtons) {
            buttons_ = new WindowsWindowButtons(showMaximize, this);
            layout->addWidget(buttons_);
        }
        return;
    }
    if (showWindowButtons) {
        layout->addSpacing(16);
        buttons_ = new MacOSWindowButtons(showMaximize, this);
        layout->addWidget(buttons_);
    }
    if (moveBar_)
        layout->addWidget(moveBar_, 1);
    else if (!actionFills)
        layout->addStretch(1);
    for (QWidget *action : actions)
        layout->addWidget(action);
}

void WindowTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (drag_.press(this, event))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (drag_.move(this, event))
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends a move by hand in any case; the event still takes Qt's default path.
    drag_.release();
    QWidget::mouseReleaseEvent(event);
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (drag_.doubleClick(event))
        event->accept();
    else
        QWidget::mouseDoubleClickEvent(event);
}
