#pragma once

#include "app/shell/window/move_bar.h"

#include <QList>
#include <QWidget>

class CaptionButtonRow;

// The title bar above every screen, 32 px high. On Windows: the move bar (filling the
// free width), the actions, then the Windows caption buttons. Elsewhere: the round
// caption buttons 16 px in from the left, the move bar, then the actions. Every part
// of the bar that takes no press itself (gaps, spacers, a plain label) drags the window
// and maximises it on a double click, as the move bar does.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    WindowTitleBar(QList<QWidget *> actions = {}, bool showWindowButtons = true, bool showMaximize = true,
                   bool showMoveBar = true, QWidget *parent = nullptr);

    CaptionButtonRow *windowButtons() const { return buttons_; }
    MoveBar *moveBar() const { return moveBar_; }

    static constexpr int height = 32;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    WindowDrag drag_;
    CaptionButtonRow *buttons_ = nullptr;
    MoveBar *moveBar_ = nullptr;
};
