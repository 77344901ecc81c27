/*
 * Forwards window operations to one attached QWidget and turns that widget's events back into
 * signals. The widget is held by a QPointer, so once it is destroyed the calls fall back to doing
 * nothing or to default answers. The base class decides which opacity applies, from the asked
 * value and a count of holds, and the Qt class only carries it out through applyOpacity.
 */
#include "app/core/platform/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QtWindowManager::QtWindowManager(QObject *parent) : WindowManager(parent) {}

// Moves the event filter from the old window to the new one, so events of a replaced window no
// longer raise signals; null just detaches. The maximised state is read at once, so the first
// state change is compared with the window's real state.
void QtWindowManager::attach(QWidget *window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        wasMaximized_ = window_->isMaximized();
    }
}

bool QtWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        if (event->type() == QEvent::WindowStateChange) {
            // WindowStateChange also arrives for minimising and full screen, so a signal goes out
            // only when the maximised state itself flips.
            const bool now = window_->isMaximized();
            if (now != wasMaximized_) {
                wasMaximized_ = now;
                if (now)
                    Q_EMIT maximized();
                else
                    Q_EMIT unmaximized();
            }
        } else if (event->type() == QEvent::WindowActivate) {
            Q_EMIT focusGained();
        } else if (event->type() == QEvent::Resize) {
            Q_EMIT resized(window_->size());
        } else if (event->type() == QEvent::Move) {
            Q_EMIT moved(window_->pos());
        }
    }
    // The base filter answers false, so the window still handles each event itself.
    return WindowManager::eventFilter(watched, event);
}

bool QtWindowManager::isVisible() const { return window_ && window_->isVisible(); }
bool QtWindowManager::isMinimized() const { return window_ && window_->isMinimized(); }
bool QtWindowManager::isMaximized() const { return window_ && window_->isMaximized(); }
bool QtWindowManager::isFocused() const { return window_ && window_->isActiveWindow(); }

void QtWindowManager::show()
{
    if (!window_)
        return;
    // A plain show() would leave a minimised window minimised.
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
}

void QtWindowManager::hide()
{
    if (window_)
        window_->hide();
}

void QtWindowManager::focus()
{
    if (!window_)
        return;
    window_->raise();
    window_->activateWindow();
}

void QtWindowManager::minimize()
{
    if (window_)
        window_->showMinimized();
}

void QtWindowManager::restore()
{
    if (window_)
        window_->showNormal();
}

void QtWindowManager::maximize()
{
    if (window_)
        window_->showMaximized();
}

void QtWindowManager::unmaximize()
{
    if (window_ && window_->isMaximized())
        window_->showNormal();
}

void QtWindowManager::close()
{
    if (window_)
        window_->close();
}

void QtWindowManager::setResizable(bool resizable)
{
    resizable_ = resizable;
    if (!window_)
        return;
    // A frameless window has no system frame to drag: resizing goes through the
    // window's own resize frame, which reads this flag.
    window_->setProperty("velumarkResizable", resizable);
}

void WindowManager::setOpacity(double opacity)
{
    // Stored even during a hold, for releaseOpaque to apply later.
    askedOpacity_ = opacity;
    if (opaqueHolds_ == 0)
        applyOpacity(opacity);
}

void WindowManager::holdOpaque()
{
    // Only the first hold touches the window. Asked 0.8: the first hold draws 1.0, a second only
    // counts, setOpacity(0.6) in between is just stored, and the second release draws 0.6.
    if (opaqueHolds_++ == 0 && askedOpacity_ < 1.0)
        applyOpacity(1.0);
}

void WindowManager::releaseOpaque()
{
    // A release without a hold is ignored, which keeps the count from going below zero.
    if (opaqueHolds_ == 0)
        return;
    if (--opaqueHolds_ == 0 && askedOpacity_ < 1.0)
        applyOpacity(askedOpacity_);
}

void QtWindowManager::applyOpacity(double opacity)
{
    if (window_)
        window_->setWindowOpacity(opacity);
}

void QtWindowManager::setAlwaysOnTop(bool onTop)
{
    if (!window_)
        return;
    if (QWindow *handle = window_->windowHandle()) {
        // On the native window: setWindowFlags on a shown QWidget would hide it.
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
        // Records the new flags in the widget without touching the native window; isAlwaysOnTop
        // reads them from the widget.
        window_->overrideWindowFlags(handle->flags());
    } else {
        // With no native window yet, the flag takes effect when that window is created.
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    }
}

void QtWindowManager::setMinimumSize(QSize size)
{
    if (window_)
        window_->setMinimumSize(size);
}

void QtWindowManager::setSize(QSize size)
{
    if (!window_)
        return;
    // Leaves the maximised state first, so the size goes to the normal window.
    if (window_->isMaximized())
        window_->showNormal();
    window_->resize(size);
}

void QtWindowManager::setPosition(QPoint position)
{
    if (window_)
        window_->move(position);
}

void QtWindowManager::center()
{
    if (!window_)
        return;
    QScreen *screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out panels and task bars, and its origin counts on a second
    // screen. An area of 1920x1040 at (0, 0) and a frame of 400x520 give (760, 260).
    const QRect area = screen->availableGeometry();
    const QSize frame = window_->frameGeometry().size();
    window_->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

void QtWindowManager::setTitle(const QString &title)
{
    if (window_)
        window_->setWindowTitle(title);
}

QSize QtWindowManager::size() const { return window_ ? window_->size() : QSize(); }
QPoint QtWindowManager::position() const { return window_ ? window_->pos() : QPoint(); }
double QtWindowManager::opacity() const { return window_ ? window_->windowOpacity() : 1.0; }
bool QtWindowManager::isAlwaysOnTop() const
{
    return window_ && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
QSize QtWindowManager::minimumSize() const { return window_ ? window_->minimumSize() : QSize(); }

bool QtWindowManager::startSystemMove()
{
    QWindow *handle = window_ ? window_->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

bool QtWindowManager::startSystemResize(Qt::Edges edges)
{
    if (!resizable_)
        return false;
    QWindow *handle = window_ ? window_->windowHandle() : nullptr;
    return handle && handle->startSystemResize(edges);
}
