/*
 * Turns mouse events near the border of a frameless window into resizing. A filter on the
 * application picks out the mouse events of one window, edgesAt maps the point to edges, and a
 * move with no button held sets the cursor from them. A left press on an edge goes to the window
 * manager first. If that declines, the press position and the geometry are stored, and later moves
 * resize the window until a release.
 */
#include "app/shell/window/resize_frame.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

ResizeFrame::ResizeFrame(QWidget *window, int margin) : QObject(window), window_(window), margin_(margin)
{
    // Without tracking Qt sends the window move events only while a button is held, so hovering
    // could not change the cursor.
    window->setMouseTracking(true);
    qApp->installEventFilter(this);
}

Qt::Edges ResizeFrame::edgesAt(const QPoint &p) const
{
    if (window_->isMaximized() || window_->isFullScreen())
        return {};
    const QVariant resizable = window_->property("velumarkResizable");
    if (resizable.isValid() && !resizable.toBool())
        return {};
    Qt::Edges edges;
    const QRect r = window_->rect();
    if (!r.contains(p))
        return {};
    // With a width of 800 and a margin of 8, x from 0 to 7 is the left edge and 792 to 799 the
    // right one; a corner gives two edges.
    if (p.x() < margin_)
        edges |= Qt::LeftEdge;
    if (p.x() >= r.width() - margin_)
        edges |= Qt::RightEdge;
    if (p.y() < margin_)
        edges |= Qt::TopEdge;
    if (p.y() >= r.height() - margin_)
        edges |= Qt::BottomEdge;
    return edges;
}

void ResizeFrame::updateCursor(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool mainDiagonal = (edges & Qt::LeftEdge && edges & Qt::TopEdge) ||
                                  (edges & Qt::RightEdge && edges & Qt::BottomEdge);
        shape = mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    } else if (horizontal) {
        shape = Qt::SizeHorCursor;
    } else if (vertical) {
        shape = Qt::SizeVerCursor;
    }
    if (shape == Qt::ArrowCursor) {
        // The cursor is unset only if this class set it, so one given to the window elsewhere
        // stays.
        if (cursorSet_)
            window_->unsetCursor();
        cursorSet_ = false;
        return;
    }
    window_->setCursor(shape);
    cursorSet_ = true;
}

void ResizeFrame::resizeTo(const QPoint &global)
{
    // The offset is measured from the press and applied to the geometry of that moment, so a clamp
    // in one move does not carry over into the next. Each clamp measures against the opposite
    // edge, which stays put.
    const QPoint delta = global - pressGlobal_;
    QRect g = pressGeometry_;
    const QSize minimum = window_->minimumSize();
    if (dragging_ & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + delta.x(), g.right() - minimum.width()));
    if (dragging_ & Qt::RightEdge)
        g.setRight(std::max(g.right() + delta.x(), g.left() + minimum.width()));
    if (dragging_ & Qt::TopEdge)
        g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimum.height()));
    if (dragging_ & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimum.height()));
    window_->setGeometry(g);
}

bool ResizeFrame::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    const QPoint local = window_->mapFromGlobal(global);

    if (type == QEvent::MouseMove) {
        if (dragging_) {
            resizeTo(global);
            return true;
        }
        // With a button held the cursor keeps its shape, as the drag belongs to whatever was
        // pressed.
        if (!mouse->buttons())
            updateCursor(edgesAt(local));
        return false;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const Qt::Edges edges = edgesAt(local);
        if (!edges)
            return false;
        const auto manager = PlatformLayers::get().windowManager;
        if (manager && manager->startSystemResize(edges))
            return true;
        dragging_ = edges;
        pressGlobal_ = global;
        pressGeometry_ = window_->geometry();
        return true;
    }
    if (type == QEvent::MouseButtonRelease && dragging_) {
        dragging_ = {};
        return true;
    }
    return false;
}
