/*
 * Draws the small custom widgets of the settings dialog and panel. The paint methods read the
 * current theme tokens anew, so a change of look needs a repaint and no new widgets. Between
 * paints the widgets hold just their constructor values and, for a tab, whether the pointer is
 * over it. The stack paints nothing itself: it switches pages and moves the new one into place.
 */
#include "app/features/setting/setting_tab_widgets.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/overlay/motion.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Moves each colour channel linearly from base to tint: amount 0 gives base, 1 gives tint, and red
// 1.0 towards 0.2 at 0.10 gives 0.92. The alpha stays that of base.
QColor mix(const QColor &base, const QColor &tint, qreal amount)
{
    return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * amount,
                            base.greenF() + (tint.greenF() - base.greenF()) * amount,
                            base.blueF() + (tint.blueF() - base.blueF()) * amount, base.alphaF());
}

}  // namespace

SettingTabButton::SettingTabButton(QString glyph, QWidget *parent) : QAbstractButton(parent), glyph_(std::move(glyph))
{
    // The checked state is what the paint shows as selected. Nothing here unchecks the other tabs:
    // that is up to the owner.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key but not by a click, so clicking a tab does not bring up the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
}

QSize SettingTabButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Left margin, icon, gap, text and right margin: a text 80 wide gives 140, one 50 wide gives
    // 110 and is raised to the minimum of 120.
    return {std::max(120, 16 + 18 + 10 + textWidth + 16), 44};
}

void SettingTabButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingTabButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingTabButton::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.accentFill);
        p.drawRoundedRect(box, 10, 10);
    } else if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.hover);
        p.drawRoundedRect(box, 10, 10);
    }
    const QColor ink = isChecked() ? t.onAccent : t.textColor;
    const QPixmap icon = glyphPixmap(glyph_, ink, 18, devicePixelRatioF());
    const int iconTop = (height() - 18) / 2;
    p.drawPixmap(QRect(16, iconTop, 18, 18), icon);
    p.setPen(ink);
    p.setFont(font());
    // The text starts after the icon at 44 and stops 8 before the right edge. At a width of 140
    // that leaves 88; a longer text is elided.
    const QRect textBox(16 + 18 + 10, 0, width() - (16 + 18 + 10) - 8, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    if (hasFocus()) {
        p.setPen(QPen(t.focus, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
}

void SlidingStack::slideTo(int index)
{
    // Read before the switch below, which overwrites the current index.
    const int from = currentIndex();
    QWidget *next = widget(index);
    if (!next)
        return;
    setCurrentIndex(index);
    // The page is already switched here; the same page, a first page or a stack without height
    // just gets no animation.
    if (from == index || from < 0 || height() <= 0)
        return;
    // At a height of 400, going from tab 1 to 3 starts the page at y = 400, and from 3 to 1 at y =
    // -400; both end at 0.
    const int start = index > from ? height() : -height();
    Motion::animate(next, "pos", QPoint(0, start), QPoint(0, 0), 300, QEasingCurve::OutCubic);
}

TintedPanel::TintedPanel(qreal radius, QWidget *parent) : QWidget(parent), radius_(radius) {}

void TintedPanel::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(t.dialogBackground, t.accent, t.dark ? 0.06 : 0.10));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

ThinDivider::ThinDivider(int height, int indent, qreal darkThickness, QWidget *parent)
    : QWidget(parent), indent_(indent), darkThickness_(darkThickness)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinDivider::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal thickness = t.dark ? darkThickness_ : 1.0;
    const qreal y = height() / 2.0;
    p.setPen(QPen(t.divider, thickness));
    p.drawLine(QPointF(indent_, y), QPointF(width() - indent_, y));
}

SettingEntry::SettingEntry(QString glyph, std::function<void()> onTap, QWidget *trailing, QWidget *parent)
    : QWidget(parent), glyph_(std::move(glyph)), onTap_(std::move(onTap))
{
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // the paint relies on.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    // With an icon the label starts at 40, clear of the icon painted at 12 to 28; the layout knows
    // nothing of that icon.
    row->setContentsMargins(glyph_.isEmpty() ? 16 : 12 + 16 + 12, 0, 12, 0);
    row->setSpacing(8);
    label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    row->addWidget(label, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    setFixedHeight(44);
}

void SettingEntry::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (onTap_ && underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
    }
    if (!glyph_.isEmpty())
        p.drawPixmap(QRect(12, (height() - 16) / 2, 16, 16), glyphPixmap(glyph_, t.iconColor, 16, devicePixelRatioF()));
}

// Acts on release, so dragging off the row before letting go cancels the tap.
void SettingEntry::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}
