/*
 * Shows short messages as coloured rounded boxes by handing them to the installed overlay host.
 * The static calls build a widget without a parent and pass it through `enqueue`, which gives it
 * to the host or, when there is none, deletes it. The size hint, the box and the painting all rest
 * on one text measurement, so they agree on how the lines wrap. That measurement depends on the
 * parent's width, and colours are read from the current theme at each paint.
 */
#include "app/widgets/overlay/styled_toast.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/soft_shadow.h"
#include "core/utils/logger.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int marginH = 30;
constexpr int marginV = 50;
constexpr int padH = 20;
constexpr int padV = 12;
constexpr int maxTextWidth = 420;

// Takes `body` over from the caller: it may already be deleted on return, so it must not be
// touched after this call.
void enqueue(QWidget *body, int ms)
{
    OverlayHost *host = OverlayHost::installed();
    if (!host) {
        Logger::info(QStringLiteral("toast without an overlay host"));
        delete body;
        return;
    }
    host->enqueueToast(body, ms);
}
}  // namespace

StyledToast::StyledToast(QString message, ToastType type, QWidget *parent)
    : QWidget(parent), message_(std::move(message)), type_(type)
{
    setObjectName(QStringLiteral("styledToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor StyledToast::backgroundColor() const
{
    const ThemeTokens &t = currentTokens();
    switch (type_) {
    case ToastType::success:
        return t.toastSuccess;
    case ToastType::fail:
        return t.toastFail;
    case ToastType::info:
        return t.toastInfo;
    }
    // Reached only by a value outside the three enumerators.
    return t.toastInfo;
}

QSize StyledToast::textSize() const
{
    // In a narrow window (the sign-in screen) the lines wrap to what fits its width.
    int width = maxTextWidth;
    // The margins and paddings take 2 * (30 + 20) = 100 px of the parent's width: 360 leaves 260
    // for text, while 800 would leave 700 and is cut to 420. The floor of 40 keeps the wrapping
    // width positive in a very narrow parent.
    if (const QWidget *area = parentWidget(); area && area->width() > 0)
        width = std::max(40, std::min(maxTextWidth, area->width() - 2 * (marginH + padH)));
    const QFontMetrics fm(font());
    // The height only has to be large enough not to limit the wrapping. The result is the space
    // the words really use, so a short message gets a narrow box.
    const QRect r = fm.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, message_);
    return r.size();
}

QSize StyledToast::sizeHint() const
{
    const QSize text = textSize();
    // A text of 100 by 16 asks for 200 by 140: the padding belongs to the box, the margins lie
    // around it.
    return {text.width() + 2 * padH + 2 * marginH, text.height() + 2 * padV + 2 * marginV};
}

QRect StyledToast::boxRect() const
{
    const QSize text = textSize();
    const QSize box(text.width() + 2 * padH, text.height() + 2 * padV);
    // Centred in the area the toast is given, within its margins.
    return QRect(QPoint((width() - box.width()) / 2, marginV), box);
}

void StyledToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    paintSoftShadow(p, box, 20, currentTokens().shadow, 8, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundColor());
    p.drawRoundedRect(QRectF(box), 20, 20);
    p.setPen(currentTokens().toastText);
    // Taking the padding off the box gives back exactly the measured text size, so the text wraps
    // here as it was measured.
    p.drawText(box.adjusted(padH, padV, -padH, -padV), Qt::TextWordWrap | Qt::AlignCenter, message_);
}

void StyledToast::success(const QString &message)
{
    enqueue(new StyledToast(message, ToastType::success), displayMs);
}

void StyledToast::fail(const QString &message)
{
    enqueue(new StyledToast(message, ToastType::fail), displayMs);
}

void StyledToast::failLow(const QString &message)
{
    auto *toast = new StyledToast(message, ToastType::fail);
    // 50 - 8 = 42 px down. It has to be set before `enqueue`, which may delete the toast.
    toast->setProperty(lowerByProperty, marginV - lowGap);
    enqueue(toast, displayMs);
}

void StyledToast::info(const QString &message)
{
    enqueue(new StyledToast(message, ToastType::info), displayMs);
}

void StyledToast::showWidget(QWidget *body, int durationMs)
{
    enqueue(body, durationMs);
}
