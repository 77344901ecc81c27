/*
 * Counts seconds up or down on ticks from the platform scheduler and paints them as text. `start`
 * replaces a running task; each tick goes through `runTick` to `scheduledJob`, which moves the
 * count, then checks for the end, then for idleness, and last refreshes the text. Both endings
 * call `stop` before their callback, so the callback finds the clock stopped and may start it
 * again or destroy the field.
 */
#include "app/widgets/timer_field/timer_field.h"

#include "app/core/theme/theme_application.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/scheduler.h"

#include <QPainter>

namespace {

const QString everySecond = QStringLiteral("*/1 * * * * *");

} // namespace

TimerField::TimerField(Callbacks callbacks, QMargins padding, QWidget *parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), padding_(padding)
{
    setObjectName(QStringLiteral("timerField"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

TimerField::~TimerField()
{
    cancelTask();
}

void TimerField::start(int minutes, bool watchIdle)
{
    watchIdle_ = watchIdle;
    // Zero minutes counts up from 0. Five minutes sets 300, and the first tick shows 00:04:59.
    countdown_ = minutes != 0;
    seconds_ = minutes * 60;
    cancelTask();
    // Idleness is measured from the start until the host reports an activity.
    lastActiveTime_ = PlatformServices::clock().now();
    // The task holds a guarded pointer, so a tick that outlives the field finds it null.
    const QPointer<TimerField> self(this);
    task_ = PlatformServices::scheduler().schedule(everySecond, [self] {
        return runTick(self);
    });
}

void TimerField::stop()
{
    cancelTask();
    // A count below 1 makes `refresh` clear the text.
    seconds_ = 0;
    refresh();
}

void TimerField::cancelTask()
{
    if (task_) {
        task_->cancel();
        task_.reset();
    }
}

QCoro::Task<void> TimerField::runTick(QPointer<TimerField> field)
{
    // A tick that comes after the field is gone does nothing.
    if (field)
        field->scheduledJob();
    co_return;
}

void TimerField::scheduledJob()
{
    seconds_ += countdown_ ? -1 : 1;
    // Zero is not yet the end: from one minute, the 60th tick reaches 0 and blanks the text, and
    // the 61st goes to -1 and finishes.
    if (countdown_ && seconds_ < 0) {
        stop();
        // The host may end this clock from its callback: nothing of it is touched after.
        if (callbacks_.onFinished) {
            // Copied to the stack, because destroying the field inside the call would destroy
            // `callbacks_` while its function still runs.
            const auto onFinished = callbacks_.onFinished;
            onFinished();
        }
        return;
    }
    if (watchIdle_) {
        const qint64 idleMs = lastActiveTime_.microsecondsTo(PlatformServices::clock().now()) / 1000;
        if (idleMs > idleLimitMs) {
            stop();
            if (callbacks_.onIdle) {
                const auto onIdle = callbacks_.onIdle;
                onIdle();
            }
            return;
        }
        // The window is one second wide, about one tick: idle for 49400 ms warns, and the next
        // tick at 50400 does not.
        if (idleMs > idleWarningFromMs && idleMs < idleWarningToMs && callbacks_.onIdleWarning) {
            const QPointer<TimerField> self(this);
            const auto onIdleWarning = callbacks_.onIdleWarning;
            onIdleWarning();
            // Unlike the two endings this path goes on to `refresh`, so it must first see that the
            // callback left the field alive.
            if (!self)
                return;
        }
    }
    refresh();
}

void TimerField::refresh()
{
    const QString next = seconds_ < 1 ? QString() : formatTimerValue(seconds_);
    if (next == shown_)
        return;
    // The layout is told only when the text appears or vanishes, as the hint is then 0 by 0 on one
    // side; a change of digits just repaints.
    const bool sizeChanged = next.isEmpty() != shown_.isEmpty();
    shown_ = next;
    if (sizeChanged)
        updateGeometry();
    update();
}

QString TimerField::formatTimerValue(int seconds)
{
    // Two is the least width, not a limit: 3725 gives 01:02:05, and 100 hours keep three digits.
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

QFont TimerField::clockFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

QSize TimerField::sizeHint() const
{
    if (shown_.isEmpty())
        return {0, 0};
    const QFontMetrics fm(clockFont());
    return QSize(fm.horizontalAdvance(shown_) + 2, fm.height()).grownBy(padding_);
}

void TimerField::paintEvent(QPaintEvent *)
{
    if (shown_.isEmpty())
        return;
    QPainter p(this);
    p.setFont(clockFont());
    const ThemeData &theme = currentTheme();
    QColor color = theme.isDark() ? theme.tokens().neutralGrey : theme.tokens().iconColor;
    color.setAlphaF(color.alphaF() * 0.7);
    p.setPen(color);
    p.drawText(rect().marginsRemoved(padding_), Qt::AlignCenter, shown_);
}
