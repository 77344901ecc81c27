#pragma once

#include <QPoint>
#include <QWidget>

class QMouseEvent;

// Moving the window by a drag from a widget: the window manager's own move, or where it
// offers none (no window manager runs) a move by hand; a double click maximises the
// window or restores it. Each handler answers whether it took the event.
class WindowDrag {
public:
    bool press(QWidget *from, QMouseEvent *event);
    bool move(QWidget *from, QMouseEvent *event);
    void release() { manualMove_ = false; }
    bool doubleClick(QMouseEvent *event);

private:
    bool manualMove_ = false;
    QPoint grabOffset_;
};

// A strip 32 px high that drags the window; a double click maximises or restores it.
class MoveBar : public QWidget {
    Q_OBJECT
public:
    explicit MoveBar(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {64, height}; }
    static constexpr int height = 32;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    WindowDrag drag_;
};
