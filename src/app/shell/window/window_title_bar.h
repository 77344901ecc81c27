#pragma once

#include <QList>
#include <QWidget>

class CaptionButtonRow;
class MoveBar;

// The title bar above every screen, 32 px high. On Windows: the move bar (filling the
// free width), the actions, then the Windows caption buttons. Elsewhere: the round
// caption buttons 16 px in from the left, the move bar, then the actions.
class WindowTitleBar : public QWidget {
    Q_OBJECT
public:
    WindowTitleBar(QList<QWidget *> actions = {}, bool showWindowButtons = true, bool showMaximize = true,
                   bool showMoveBar = true, QWidget *parent = nullptr);

    CaptionButtonRow *windowButtons() const { return buttons_; }
    MoveBar *moveBar() const { return moveBar_; }

    static constexpr int height = 32;

private:
    CaptionButtonRow *buttons_ = nullptr;
    MoveBar *moveBar_ = nullptr;
};
