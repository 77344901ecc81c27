/*
 * Runs the clock's side of a marathon as a loop between the bloc and the timer: a bloc state
 * starts or stops the timer, and the timer's callbacks send the finishing event back to the bloc,
 * whose finished state opens the result. Live clocks are also kept in one list with one shared
 * sender of changes, so that others can ask whether a clock is on the shown screen. The page and
 * its word label are looked up through the parent widgets at each use, and either may be missing.
 */
#include "app/features/writing/widgets/writing_marathon/marathon_clock.h"

#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_result_dialog.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/timer_field/timer_field.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"

#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int celebrationSize = 70;
constexpr int celebrationMs = 3000;

// The constructor adds a clock and the destructor takes it out, so no entry outlives its clock.
QList<MarathonClock *> &liveClocks()
{
    static QList<MarathonClock *> clocks;
    return clocks;
}

MarathonClockPresence &clockPresence()
{
    static MarathonClockPresence presence;
    return presence;
}

} // namespace

MarathonClock::MarathonClock(WritingMarathonBloc *bloc, QWidget *parent)
    : QWidget(parent), bloc_(bloc),
      timer_(new TimerField({.onFinished = [this] { onFinished(); },
                             .onIdle = [this] { onIdle(); },
                             .onIdleWarning = [this] { onIdleWarning(); }},
                            {}, this))
{
    setObjectName(QStringLiteral("marathonClock"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(timer_, 0, Qt::AlignHCenter);
    listenState(bloc_, this, [this](const WritingMarathonState &state) { onMarathon(state); });
    liveClocks().append(this);
    Q_EMIT clockPresence().changed();
}

MarathonClock::~MarathonClock()
{
    // Taken out before the signal, so a slot that runs at once and calls anyOnShownScreen() no
    // longer meets this clock.
    liveClocks().removeOne(this);
    Q_EMIT clockPresence().changed();
}

MarathonClockPresence *MarathonClock::presence()
{
    return &clockPresence();
}

void MarathonClock::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    Q_EMIT clockPresence().changed();
}

void MarathonClock::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    Q_EMIT clockPresence().changed();
}

// isVisibleTo(window()) leaves the window's own state out: a clock in a window not yet shown still
// counts, while one under a hidden screen inside the window does not.
bool MarathonClock::anyOnShownScreen()
{
    // The screen a route leaves is hidden at once and deleted after the next one faded in.
    for (const MarathonClock *clock : liveClocks())
        if (clock->isVisibleTo(clock->window()))
            return true;
    return false;
}

void MarathonClock::onMarathon(const WritingMarathonState &state)
{
    // Done for each status, so that the label's goal goes back to 0 as soon as the marathon no
    // longer runs.
    applyGoal(state);
    const VeluLocalizations l10n;
    const WritingMarathon &marathon = state.currentWritingMarathon;
    switch (state.status) {
    case WritingMarathonStatus::started:
        StyledToast::success(l10n.writingMarathonStarted());
        timer_->start(marathon.countdown, marathon.mode == WritingMarathonMode::survival);
        break;
    case WritingMarathonStatus::stopped:
        // Only a stop by the author passes through here. A countdown that ran out or a survival
        // failure sends its own finishing event, and the result dialog waits for the finished
        // state in each case.
        bloc_->add(WritingMarathonFinished{.wordCount = pageWordCount()});
        timer_->stop();
        break;
    case WritingMarathonStatus::finished:
        // Cleared so that the next marathon can celebrate its own goal.
        goalAchieved_ = false;
        StyledToast::success(l10n.writingMarathonClosed());
        StyledDialog::show(new WritingMarathonResultDialog({.startAt = marathon.startAt,
                                                            .endAt = marathon.endAt,
                                                            .duration = marathon.duration,
                                                            .wordGoal = marathon.wordGoal,
                                                            .wordCount = marathon.wordCount,
                                                            .speed = marathon.speed}));
        break;
    case WritingMarathonStatus::ready:
        break;
    }
}

void MarathonClock::applyGoal(const WritingMarathonState &state)
{
    WritingScreen *host = screen();
    WordCountText *words = host ? host->wordCount() : nullptr;
    if (!words)
        return;
    const int target = state.isStarted() ? state.currentWritingMarathon.wordGoal : 0;
    // Against the goal the label counts what this marathon wrote.
    const int start = target > 0 ? bloc_->startCount(words->includesPunctuation()) : 0;
    if (words->target() == target && words->start() == start)
        return;
    words->setTarget(target);
    words->setStart(start);
    // The count is the same, but it is shown again against the new target and start.
    words->showCount(words->count());
}

void MarathonClock::pageChanged(int count, DateTime editTime)
{
    // Set before the early return below, so an edit counts as activity even when there is no goal
    // or it was already reached.
    timer_->setLastActiveTime(editTime);
    const WritingMarathonState &state = bloc_->state();
    const int goal = state.currentWritingMarathon.wordGoal;
    if (goalAchieved_ || !state.isStarted() || goal == 0)
        return;
    // The written words must be counted the way the label counts them; without a label,
    // punctuation is left out.
    WritingScreen *host = screen();
    const bool withPunctuation = host && host->wordCount() && host->wordCount()->includesPunctuation();
    // With a goal of 480, 479 written words return here and 480 go on to the celebration.
    if (bloc_->writtenCount(count, withPunctuation) < goal)
        return;
    // Deleting text and passing the goal again in the same marathon shows no second picture.
    goalAchieved_ = true;
    StyledToast::showWidget(celebration(), celebrationMs);
}

QWidget *MarathonClock::celebration()
{
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("goalCelebration"));
    picture->setFixedSize(celebrationSize, celebrationSize);
    // setMovie() does not take ownership, so the movie is made a child of the label and is deleted
    // with it.
    auto *movie = new QMovie(QStringLiteral(":/assets/imgs/party_popper.gif"), QByteArray(), picture);
    movie->setScaledSize(QSize(celebrationSize, celebrationSize));
    picture->setMovie(movie);
    movie->start();
    return picture;
}

void MarathonClock::onFinished()
{
    bloc_->add(WritingMarathonFinished{.wordCount = pageWordCount()});
}

void MarathonClock::onIdle()
{
    launch(emptyPageOnIdle(), QStringLiteral("emptying the page of a failed survival marathon"));
}

QCoro::Task<void> MarathonClock::emptyPageOnIdle()
{
    // The clock can be deleted with its screen while the emptying is awaited. After the co_await
    // no member may be used until this pointer has been checked.
    QPointer<MarathonClock> self(this);
    WritingScreen *host = screen();
    // Stays true when there is no open page to empty, so the message is then the usual one for a
    // survival failure.
    bool emptied = true;
    if (host && host->writing() && !host->writing()->document()->pageId().isEmpty()) {
        // The page's text is kept as a version first, so the chapter can be restored; the
        // page's editors (zen's too) follow the emptied text.
        emptied = co_await host->writing()->emptyOpenPageKeepingVersion();
        if (!self)
            co_return;
        if (!emptied)
            Logger::error(QStringLiteral("the page was not emptied: its text could not be kept as a version"));
    }
    // The message says what happened to the text.
    const VeluLocalizations l10n;
    StyledToast::fail(emptied ? l10n.survivalFail() : l10n.survivalFailNotCleared());
    // A failed survival marathon counts 0 words, even when the text could not be emptied and is
    // still on the page.
    bloc_->add(WritingMarathonFinished{.wordCount = 0});
}

void MarathonClock::onIdleWarning()
{
    StyledToast::fail(VeluLocalizations().timeToClearContent());
}

// Looked up afresh by walking the parents, so it holds wherever the clock is placed; null outside
// a writing screen.
WritingScreen *MarathonClock::screen() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *found = qobject_cast<WritingScreen *>(w))
            return found;
    return nullptr;
}

int MarathonClock::pageWordCount() const
{
    WritingScreen *host = screen();
    return host && host->writing() ? host->writing()->document()->wordCount() : 0;
}
