#pragma once

#include "core/utils/date_time.h"

#include <QCoroTask>
#include <QWidget>

class MarathonClockPresence;
class TimerField;
class WritingMarathonBloc;
struct WritingMarathonState;
class WritingScreen;

// The writing screen's marathon clock with the marathon around it: it starts and stops
// the clock with the marathon, ends the marathon when the clock says so (a countdown run
// out, a survival failure), shows the result, keeps the word count's goal, and
// celebrates a reached goal once per marathon. It reaches the page through the writing
// screen it is placed in.
class MarathonClock : public QWidget {
    Q_OBJECT

public:
    MarathonClock(WritingMarathonBloc *bloc, QWidget *parent = nullptr);
    ~MarathonClock() override;

    TimerField *timer() const { return timer_; }
    bool goalAchieved() const { return goalAchieved_; }

    // The marathon's part of the screen's change reaction: the edit is the last
    // activity, and what the marathon wrote of the page's `count` (counted as the word
    // count counts) is checked against the goal.
    void pageChanged(int count, DateTime editTime);

    // Whether a clock stands on the screen the window shows (not on one being replaced):
    // only there can a marathon run, end and show its result.
    static bool anyOnShownScreen();
    // Tells that anyOnShownScreen may have changed (a clock made, shown, hidden or gone).
    static MarathonClockPresence *presence();

    // The picture of a reached goal.
    static QWidget *celebration();

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void onMarathon(const WritingMarathonState &state);
    void applyGoal(const WritingMarathonState &state);
    void onFinished();
    void onIdle();
    QCoro::Task<void> emptyPageOnIdle();
    void onIdleWarning();
    WritingScreen *screen() const;
    // The words of the editor's whole text (0 without an editor).
    int pageWordCount() const;

    WritingMarathonBloc *bloc_;
    TimerField *timer_;
    bool goalAchieved_ = false;
};

// The sender of MarathonClock::presence(): changed() after a clock came, showed, hid or went.
class MarathonClockPresence final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};
