#pragma once

#include "app/widgets/button/hover_icon_button.h"

class WritingMarathonBloc;

// The toolbar's marathon button: starts a marathon, or, in mint while one runs, stops it.
// It is offered only where a marathon can run (a clock on the shown screen keeps it:
// a writing screen that shows no editor shows none), and always while one runs.
class MarathonButton : public HoverIconButton {
    Q_OBJECT

public:
    MarathonButton(WritingMarathonBloc *bloc, QWidget *parent = nullptr);

protected:
    bool event(QEvent *e) override;

private:
    void render();
    // Shown or hidden as a marathon can be started or stopped here; a button not yet
    // placed in a parent is only hidden, never shown as a window of its own.
    void offer();
    WritingMarathonBloc *bloc_;
};

namespace writing_marathon {
// The set-up dialog over a dark mask (the toolbar and zen mode start alike).
void showStartDialog(WritingMarathonBloc *bloc);
// Asks to confirm, then stops the running marathon.
void showStopDialog(WritingMarathonBloc *bloc);
} // namespace writing_marathon
