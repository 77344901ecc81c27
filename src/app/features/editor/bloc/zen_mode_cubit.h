#pragma once

#include "app/core/state/cubit.h"

#include <QPointer>

class Rozedizeru;

struct ZenModeState {
    bool isFlowMode = false;
    bool operator==(const ZenModeState &) const = default;
};

// Zen mode's flow-mode switch, for one zen panel and its editor.
class ZenModeCubit final : public Cubit<ZenModeState> {
    Q_OBJECT

public:
    explicit ZenModeCubit(Rozedizeru *editor, QObject *parent = nullptr);
    void toggleFlowMode();

private:
    QPointer<Rozedizeru> editor_;
};
