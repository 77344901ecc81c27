/*
 * A tap on the button opens the start or the stop dialog, whichever fits the marathon's state, and
 * the two functions that open them can be called from elsewhere too. The stop event is sent only
 * once the author confirms. Look and visibility are refreshed apart: render() follows the running
 * flag, the language and the theme, while offer() follows the running flag, the presence of clocks
 * and the button's parent.
 */
#include "app/features/writing/widgets/writing_marathon/marathon_button.h"

#include "app/core/di/injector.h"
#include "app/core/localization/language_change.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/marathon_clock.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QEvent>
#include <QPointer>

namespace writing_marathon {

void showStartDialog(WritingMarathonBloc *bloc)
{
    // Stays empty when no ProfileCubit is registered; the marathon then starts without an author.
    std::optional<User> author;
    if (injector.isRegistered<ProfileCubit>())
        author = injector.get<ProfileCubit>().state().user;
    StyledDialog::show(new WritingMarathonDialog(bloc, author), Qt::AlignCenter, currentTokens().dialogMaskDark);
}

void showStopDialog(WritingMarathonBloc *bloc)
{
    // The dialog may outlive the bloc. The guarded pointer turns null when the bloc is deleted,
    // and confirming then does nothing.
    const QPointer<WritingMarathonBloc> holder(bloc);
    StyledDialog::show(new ConfirmDialog(VeluLocalizations().confirmStopMarathon(), [holder] {
        if (holder)
            holder->add(WritingMarathonStopped{});
    }));
}

} // namespace writing_marathon

MarathonButton::MarathonButton(WritingMarathonBloc *bloc, QWidget *parent)
    : HoverIconButton(QStringLiteral("timer"), {}, 16, std::nullopt, {}, parent), bloc_(bloc)
{
    setObjectName(QStringLiteral("marathonButton"));
    setOnTap([this] {
        if (bloc_->isInProgress())
            writing_marathon::showStopDialog(bloc_);
        else
            writing_marathon::showStartDialog(bloc_);
    });
    bindState(bloc_, this,
              [this](const WritingMarathonState &) {
                  render();
                  offer();
              },
              [](const WritingMarathonState &previous, const WritingMarathonState &next) {
                  return previous.isStarted() != next.isStarted();
              });
    // After the change of widgets that moved a clock is done.
    connect(MarathonClock::presence(), &MarathonClockPresence::changed, this, &MarathonButton::offer,
            Qt::QueuedConnection);
    onLanguageChange(this, [this] { render(); });
    // The accent colour is read from the tokens inside render(), so a new theme needs another
    // call.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { render(); });
}

bool MarathonButton::event(QEvent *e)
{
    // offer() never shows a button without a parent, so being placed in one is the moment to ask
    // again.
    const bool handled = HoverIconButton::event(e);
    if (e->type() == QEvent::ParentChange)
        offer();
    return handled;
}

void MarathonButton::offer()
{
    // A running marathon keeps the button even with no clock in sight, so it can still be stopped.
    const bool offered = bloc_->isInProgress() || MarathonClock::anyOnShownScreen();
    if (!offered)
        hide();
    else if (parentWidget())
        show();
}

void MarathonButton::render()
{
    const bool running = bloc_->isInProgress();
    setColor(running ? std::optional<QColor>(currentTokens().accent) : std::nullopt);
    const VeluLocalizations l10n;
    setTooltipText(running ? l10n.stopMarathon() : l10n.startMarathon());
}
