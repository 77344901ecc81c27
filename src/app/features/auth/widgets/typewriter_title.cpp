/*
 * Animates a title by deriving each frame from the elapsed time instead of counting timer ticks,
 * so late ticks cannot slow it down. The first show starts the clock and the timer; tick() asks
 * frameAt() for the current frame and repaints only when it differs. paintEvent() reads nothing of
 * the animation but frame_, which is also how holdFrame() can freeze it.
 */
#include "app/features/auth/widgets/typewriter_title.h"

#include "app/core/global/application_info.h"
#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/motion.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Splits at grapheme boundaries so that a letter with a combining accent, or an emoji of several
// code points, is typed as one character.
QStringList graphemesOf(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

// The typing cursor: a bar the height of a capital, a little right of the typed text.
// (A comma after the name read as punctuation: "Velumark,".)
QRectF cursorBar(const QFontMetrics &m, int x, int baseline)
{
    // The bar grows with the font but is at least 2 pixels wide: a height of 42 gives 3, a height
    // of 14 still gives 2.
    const qreal width = std::max(2.0, std::round(m.height() / 14.0));
    return QRectF(x + 2, baseline - m.capHeight(), width, m.capHeight());
}

} // namespace

// With 8 characters there are 16 steps: p = 0.25 is step 4, showing 4 characters with the cursor.
// From step 9 on the text is complete and the cursor is hidden on odd and visible on even steps
// past the text.
TypewriterTitle::Frame TypewriterTitle::frameAtProgress(double p, int characters)
{
    const int steps = characters + extraSteps;
    const int step = int(std::lround(std::clamp(p, 0.0, 1.0) * steps));
    if (step == 0)
        return {0, false};
    if (step <= characters)
        return {step, true};
    return {characters, (step - characters) % 2 == 0};
}

// With 8 characters a run takes 50 * 16 = 800 ms and a cycle 1800 ms. At 1900 ms the second run is
// 100 ms in, so p = 0.125 and 2 characters show; at 900 ms the first pause holds the whole text.
TypewriterTitle::Frame TypewriterTitle::frameAt(qint64 elapsedMs, int characters)
{
    const qint64 runMs = qint64(stepMs) * (characters + extraSteps);
    const qint64 cycleMs = runMs + pauseMs;
    const Frame still{characters, false};
    if (elapsedMs < 0)
        return {0, false};
    if (elapsedMs >= cycleMs * runs)
        return still;
    const qint64 inCycle = elapsedMs % cycleMs;
    if (inCycle >= runMs)
        return still;
    return frameAtProgress(double(inCycle) / double(runMs), characters);
}

int TypewriterTitle::characterCount(const QString &text)
{
    return int(graphemesOf(text).size());
}

// graphemes_ is built from text_, so text_ must stay declared first in the class.
TypewriterTitle::TypewriterTitle(QString text, QWidget *parent)
    : QWidget(parent), text_(text.isEmpty() ? ApplicationInfo::productName() : std::move(text)),
      graphemes_(graphemesOf(text_))
{
    setObjectName(QStringLiteral("typewriterTitle"));
    setAttribute(Qt::WA_TransparentForMouseEvents); // a tap changes nothing
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(1);
    shadow->setColor(currentTokens().headlineShadow);
    setGraphicsEffect(shadow);
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, &TypewriterTitle::tick);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, qOverload<>(&QWidget::update));
}

void TypewriterTitle::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the animation; hiding and showing the widget again does not
    // replay it.
    if (std::exchange(started_, true))
        return;
    clock_.start();
    ticker_.start();
    tick();
}

void TypewriterTitle::tick()
{
    const int n = int(graphemes_.size());
    // Motion::scale stretches the timeline; 0 shows the final frame at once.
    const double scale = Motion::scale;
    // A scale of 2 halves the elapsed time and so doubles the duration. The huge value for 0 lies
    // beyond the last run, where frameAt() returns the final frame.
    const qint64 elapsed = scale <= 0 ? std::numeric_limits<qint64>::max() / 4 : qint64(clock_.elapsed() / scale);
    const Frame next = frameAt(elapsed, n);
    const qint64 totalMs = (qint64(stepMs) * (n + extraSteps) + pauseMs) * runs;
    // Must come before the comparison below: the final frame is already on screen during the last
    // pause, so the early return would otherwise keep the timer running.
    if (elapsed >= totalMs)
        ticker_.stop();
    if (next == frame_)
        return;
    frame_ = next;
    update();
}

void TypewriterTitle::holdFrame(Frame frame)
{
    // Also keeps a later first show from starting the animation over the held frame.
    started_ = true;
    ticker_.stop();
    frame_ = frame;
    update();
}

QFont TypewriterTitle::titleFont() const
{
    QFont f = font();
    f.setPointSizeF(18);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

QSize TypewriterTitle::sizeHint() const
{
    const QFontMetrics m(titleFont());
    // Measured for the whole text plus cursor, so the layout stays still while the text is typed.
    return {int(std::ceil(cursorBar(m, m.horizontalAdvance(text_), m.ascent()).right())) + 4, m.height() + 2};
}

void TypewriterTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(titleFont());
    const QColor ink = currentTokens().headlineInk;
    const QFontMetrics m(painter.font());
    const QString typed = graphemes_.mid(0, frame_.shown).join(QString());
    const int baseline = m.ascent();
    painter.setPen(ink);
    painter.drawText(QPoint(0, baseline), typed);
    // The cursor's place is always kept, so the text never shifts.
    if (frame_.cursorVisible)
        painter.fillRect(cursorBar(m, m.horizontalAdvance(typed), baseline), ink);
}
