#pragma once

#include "core/utils/date_time.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ScheduledTask;

// A clock of whole seconds: counting down from a number of minutes, or up from zero for
// none; while idle watching is on it also tells when nothing was written for too long.
// Its ticks come from the platform scheduler and its time from the platform clock, so a
// test moves both by hand. It knows nothing of what it measures: the host starts and
// stops it, writes the last activity, and reacts to its callbacks.
class TimerField : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onFinished;     // a countdown ran out
        std::function<void()> onIdle;         // idle watching on, the idle limit passed
        std::function<void()> onIdleWarning;  // idle watching on, inside the warning window
    };

    // Idle above this ends the clock; idle strictly inside the window warns.
    static constexpr qint64 idleLimitMs = 60000;
    static constexpr qint64 idleWarningFromMs = 49000;
    static constexpr qint64 idleWarningToMs = 50000;

    explicit TimerField(Callbacks callbacks, QMargins padding = {}, QWidget *parent = nullptr);
    ~TimerField() override;

    // Restarts the clock: down from `minutes` (up when 0), watching idleness when asked.
    // The text shows from the first tick on.
    void start(int minutes, bool watchIdle);
    // Ends the clock and shows nothing.
    void stop();
    void setLastActiveTime(DateTime time) { lastActiveTime_ = time; }
    DateTime lastActiveTime() const { return lastActiveTime_; }

    bool isRunning() const { return task_ != nullptr; }
    bool isCountingDown() const { return countdown_; }
    bool isWatchingIdle() const { return watchIdle_; }
    int seconds() const { return seconds_; }
    // What the clock shows now ("" when nothing).
    QString text() const { return shown_; }

    // HH:MM:SS, two digits at least in each part.
    static QString formatTimerValue(int seconds);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static QCoro::Task<void> runTick(QPointer<TimerField> field);
    void scheduledJob();
    void cancelTask();
    void refresh();
    QFont clockFont() const;

    Callbacks callbacks_;
    QMargins padding_;
    bool countdown_ = false;
    int seconds_ = 0;
    bool watchIdle_ = false;
    DateTime lastActiveTime_;
    std::shared_ptr<ScheduledTask> task_;
    QString shown_;
};
