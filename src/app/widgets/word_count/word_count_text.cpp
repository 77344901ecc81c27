/*
 * Draws a count label whose text and width both come from shownText(). A recount or a count made
 * elsewhere replaces count_, and the same step copies the waiting target and start into the shown
 * ones, so all three change on screen together.
 */
#include "app/widgets/word_count/word_count_text.h"

#include "app/core/theme/theme_application.h"
#include "core/utils/helper.h"

#include <QPainter>
#include <algorithm>

WordCountText::WordCountText(const QString &text, int target, bool includePunctuation, QWidget *parent)
    : QWidget(parent), target_(target), shownTarget_(target), includeToken_(includePunctuation)
{
    setObjectName(QStringLiteral("wordCountText"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    count_ = countOf(text, includeToken_);
}

int WordCountText::countOf(const QString &text, bool includeToken)
{
    int count = Helper::wordCount(text);
    if (includeToken) count += Helper::tokenCount(text);
    return count;
}

void WordCountText::updateWordCount(const QString &text)
{
    count_ = countOf(text, includeToken_);
    shownTarget_ = target_;
    shownStart_ = start_;
    // The text may have gained or lost digits, so the layout must ask sizeHint() again; update()
    // alone would repaint in the old width.
    updateGeometry();
    update();
}

void WordCountText::showCount(int count)
{
    count_ = count;
    shownTarget_ = target_;
    shownStart_ = start_;
    updateGeometry();
    update();
}

QString WordCountText::shownText() const
{
    // Without a target the start is ignored. With target 50 and start 100, a count of 120 gives
    // "20/50" and a count of 90 gives "0/50".
    if (shownTarget_ == 0) return QString::number(count_);
    return QString::number(std::max(0, count_ - shownStart_)) + QLatin1Char('/') + QString::number(shownTarget_);
}

QFont WordCountText::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QSize WordCountText::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    return {fm.horizontalAdvance(shownText()) + 2, fm.height()};
}

void WordCountText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(labelFont());
    p.setPen(currentTokens().wordCountText);
    // Right-aligned on the line's bottom, where CJK and Latin glyphs meet.
    p.drawText(rect(), Qt::AlignRight | Qt::AlignBottom, shownText());
}
