#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

// Drag-to-resize edges around a frameless window: within `margin` px of an edge the
// cursor shows the resize shape and a press starts the window manager's resize. Where
// the window manager offers none, the frame resizes the window itself. Watches the
// window and all its children (the edges are covered by the screens).
class ResizeFrame : public QObject {
    Q_OBJECT
public:
    explicit ResizeFrame(QWidget *window, int margin = 8);

    // The edges under a point in the window's coordinates (none inside, or while the
    // window is maximised or not resizable).
    Qt::Edges edgesAt(const QPoint &position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCursor(Qt::Edges edges);
    void resizeTo(const QPoint &global);

    QWidget *window_;
    int margin_;
    Qt::Edges dragging_;
    QPoint pressGlobal_;
    QRect pressGeometry_;
    bool cursorSet_ = false;
};
