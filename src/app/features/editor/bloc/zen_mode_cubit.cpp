/*
 * Sends the flow-mode command to the editor if it still exists, and flips the published flag
 * either way.
 */
#include "app/features/editor/bloc/zen_mode_cubit.h"

#include "app/features/editor/rozedizeru/rozedizeru.h"

ZenModeCubit::ZenModeCubit(Rozedizeru *editor, QObject *parent) : Cubit<ZenModeState>(ZenModeState{}, parent), editor_(editor)
{
}

void ZenModeCubit::toggleFlowMode()
{
    if (editor_)
        editor_->execCommand(EditorCommand::toggleFlowMode);
    emitState(ZenModeState{!state().isFlowMode});
}
