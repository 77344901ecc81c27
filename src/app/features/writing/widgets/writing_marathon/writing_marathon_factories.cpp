/*
 * Connects the marathon's widgets and state to the UiFactories slots, so code that calls a slot
 * needs neither the widgets nor the bloc. Slots that need the bloc look it up through
 * registeredBloc at call time, so they can be filled before it is registered. Callers must
 * therefore expect a null widget, 0 or false.
 */
#include "app/features/writing/widgets/writing_marathon/writing_marathon_factories.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/state/binding.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/marathon_button.h"
#include "app/features/writing/widgets/writing_marathon/marathon_clock.h"

namespace writing_marathon {

namespace {

WritingMarathonBloc *registeredBloc()
{
    return injector.isRegistered<WritingMarathonBloc>() ? &injector.get<WritingMarathonBloc>() : nullptr;
}

} // namespace

void registerFactories()
{
    UiFactories::marathonButton.set([](QWidget *parent) -> QWidget * {
        WritingMarathonBloc *bloc = registeredBloc();
        return bloc ? new MarathonButton(bloc, parent) : nullptr;
    });
    UiFactories::marathonTimerField.set([](QWidget *parent) -> QWidget * {
        WritingMarathonBloc *bloc = registeredBloc();
        return bloc ? new MarathonClock(bloc, parent) : nullptr;
    });
    // 0 covers three cases alike: no bloc, no marathon in progress, and a marathon without a goal.
    UiFactories::marathonWordGoal.set([] {
        const WritingMarathonBloc *bloc = registeredBloc();
        return bloc && bloc->isInProgress() ? bloc->state().currentWritingMarathon.wordGoal : 0;
    });
    UiFactories::marathonStartCount.set([](bool withPunctuation) {
        const WritingMarathonBloc *bloc = registeredBloc();
        return bloc && bloc->isInProgress() ? bloc->startCount(withPunctuation) : 0;
    });
    UiFactories::marathonAvailable.set([] { return registeredBloc() && MarathonClock::anyOnShownScreen(); });
    UiFactories::writingMarathonInProgress.set([] {
        const WritingMarathonBloc *bloc = registeredBloc();
        return bloc && bloc->isInProgress();
    });
    // If the bloc is not registered yet, nothing is bound and nothing here tries again later. A
    // state whose goal is 0 never reaches apply, so the strip keeps what it was last given.
    UiFactories::bindMarathonGoal.set([](QObject *strip, std::function<void(int, bool)> apply) {
        WritingMarathonBloc *bloc = registeredBloc();
        if (!bloc || !strip)
            return;
        bindState(bloc, strip, [apply = std::move(apply)](const WritingMarathonState &state) {
            // Only a marathon with a goal moves the strip.
            if (state.currentWritingMarathon.wordGoal > 0)
                apply(state.currentWritingMarathon.wordGoal, state.isStarted());
        });
    });
    // The cast gives null for a null pointer or another kind of widget, and the call then does
    // nothing.
    UiFactories::marathonPageChanged.set([](QWidget *clock, int count, DateTime editTime) {
        if (auto *marathon = qobject_cast<MarathonClock *>(clock))
            marathon->pageChanged(count, editTime);
    });
}

} // namespace writing_marathon
