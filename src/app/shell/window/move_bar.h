#pragma once

#include <QPoint>
#include <QWidget>

// A strip 32 px high that drags the window; a double click maximises or restores it.
// Where the window manager offers no drag (no window manager runs) the strip moves the
// window itself.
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
    bool manualMove_ = false;
    QPoint grabOffset_;
};
