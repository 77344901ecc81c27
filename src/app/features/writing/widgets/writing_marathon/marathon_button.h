#pragma once

#include "app/widgets/button/hover_icon_button.h"

class WritingMarathonBloc;

// The toolbar's marathon button: starts a marathon, or, in mint while one runs, stops it.
class MarathonButton : public HoverIconButton {
    Q_OBJECT

public:
    MarathonButton(WritingMarathonBloc *bloc, QWidget *parent = nullptr);

private:
    void render();
    WritingMarathonBloc *bloc_;
};

namespace writing_marathon {
// The set-up dialog over a dark mask (the toolbar and zen mode start alike).
void showStartDialog(WritingMarathonBloc *bloc);
// Asks to confirm, then stops the running marathon.
void showStopDialog(WritingMarathonBloc *bloc);
} // namespace writing_marathon
