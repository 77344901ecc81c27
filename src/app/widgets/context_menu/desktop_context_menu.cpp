/*
 * Opens context menus as child panels of an overlay widget that wraps part of a window. A
 * right-click on a region finds the nearest overlay among its ancestors and hands it the region's
 * items, and the overlay places a new panel at the last press. That position comes from an
 * application-wide event filter, which sees the press before the context menu event arrives. The
 * same filter closes an open menu on a key press or on a mouse press outside it.
 */
#include "app/widgets/context_menu/desktop_context_menu.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/overlay/soft_shadow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int shadowMargin = 10;
constexpr int entryHeight = 32;
constexpr int menuGlyphSize = 16;

// Built from the current tokens at each call, for measuring and painting alike, so both stay in
// step after a change of look.
QFont entryFont(const QFont &base)
{
    const TextStyle &small = currentTokens().text.bodySmall;
    return small.toFont(base, defaultFontFamilies());
}

class ContextMenuEntry : public QAbstractButton {
public:
    ContextMenuEntry(const DesktopContextMenuItem &item, QWidget *parent)
        : QAbstractButton(parent), glyph_(item.glyph), shortcut_(item.shortcut)
    {
        setText(item.label);
        setObjectName(QStringLiteral("contextMenuEntry"));
        setAttribute(Qt::WA_Hover);
        // Clicking an entry leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(entryFont(font()));
        // With a glyph and a 60 px label the row needs 12 + 60 + 12 + 26 = 110 and gets the
        // minimum of 160; a 40 px shortcut adds 64, making 174.
        int w = 12 + fm.horizontalAdvance(text()) + 12;
        if (!glyph_.isEmpty()) w += menuGlyphSize + 10;
        if (!shortcut_.isEmpty()) w += 24 + fm.horizontalAdvance(shortcut_);
        return {qMax(w, 160), entryHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeTokens &t = currentTokens();
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? t.highlight : t.hover);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        const QColor ink = t.text.bodySmall.color.value_or(t.textColor);
        qreal x = 12;
        if (!glyph_.isEmpty()) {
            p.drawPixmap(QPointF(x, (height() - menuGlyphSize) / 2.0),
                         glyphPixmap(glyph_, t.iconColor, menuGlyphSize, devicePixelRatioF()));
            x += menuGlyphSize + 10;
        }
        p.setFont(entryFont(font()));
        p.setPen(ink);
        p.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (!shortcut_.isEmpty()) {
            p.setPen(t.neutralGrey);
            // The shortcut is only text at the right edge; no key is bound to it here.
            p.drawText(QRectF(0, 0, width() - 12, height()), Qt::AlignVCenter | Qt::AlignRight, shortcut_);
        }
    }

private:
    QString glyph_;
    QString shortcut_;
};

class ContextMenuDivider : public QWidget {
public:
    explicit ContextMenuDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(currentTokens().divider, 1));
        p.drawLine(QPointF(8, height() / 2.0), QPointF(width() - 8, height() / 2.0));
    }
};

}  // namespace

// The open menu: the card with its soft shadow (the widget is larger than the card by
// the shadow's margin).
class DesktopContextMenuPanel : public QWidget {
public:
    DesktopContextMenuPanel(const QList<DesktopContextMenuItem> &items, std::function<void()> close, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("desktopContextMenu"));
        auto *layout = new QVBoxLayout(this);
        // The shadow's margin comes first, then the card's own padding of 8 at the sides and 12
        // above and below.
        layout->setContentsMargins(shadowMargin + 8, shadowMargin + 12, shadowMargin + 8, shadowMargin + 12);
        layout->setSpacing(0);
        for (const DesktopContextMenuItem &item : items) {
            if (item.isDivider()) {
                layout->addWidget(new ContextMenuDivider(this));
                continue;
            }
            auto *entry = new ContextMenuEntry(item, this);
            const std::function<void()> action = item.onPressed;
            // The action runs before the menu closes. hideMenu deletes the panel later, not at
            // once, so the entry whose signal is being handled still exists when this returns.
            connect(entry, &QAbstractButton::clicked, this, [action, close] {
                if (action) action();
                close();
            });
            layout->addWidget(entry);
        }
    }

    QRect cardRect() const { return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeTokens &t = currentTokens();
        const QRectF card = QRectF(cardRect());
        paintSoftShadow(p, card, 24, t.shadow, shadowMargin - 2, 3);
        p.setBrush(t.contextMenuBackground);
        p.setPen(QPen(t.divider, 0.5));
        // Insetting by half the 0.5 px pen keeps the outline within the card.
        p.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 24, 24);
    }
    // Stops presses on the padding, the dividers' gaps and the shadow from passing on to the
    // overlay.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

DesktopContextMenuOverlay::DesktopContextMenuOverlay(QWidget *child, QWidget *parent)
    : QWidget(parent), child_(child)
{
    setObjectName(QStringLiteral("desktopContextMenuOverlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_) layout->addWidget(child_);
    // The filter sits on the application because widgets inside the overlay may handle a press
    // themselves, and the overlay's own handlers would then not see it. The price is that
    // eventFilter receives the events of other windows too and must sort them out.
    qApp->installEventFilter(this);
}

DesktopContextMenuOverlay::~DesktopContextMenuOverlay() = default;

// The search begins with the widget itself and goes upwards, so the innermost overlay wins; null
// when there is none.
DesktopContextMenuOverlay *DesktopContextMenuOverlay::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *overlay = qobject_cast<DesktopContextMenuOverlay *>(const_cast<QWidget *>(w))) return overlay;
    return nullptr;
}

bool DesktopContextMenuOverlay::isMenuShown() const
{
    return panel_ && panel_->isVisible();
}

QWidget *DesktopContextMenuOverlay::menuWidget() const
{
    return panel_;
}

void DesktopContextMenuOverlay::showMenu(const QList<DesktopContextMenuItem> &items)
{
    // Closes an earlier menu first, so one menu shows at a time in this overlay.
    hideMenu();
    QPointer<DesktopContextMenuOverlay> self(this);
    // An action may destroy the overlay before close runs; the guarded pointer is then null and
    // nothing happens.
    auto *panel = new DesktopContextMenuPanel(items, [self] {
        if (self) self->hideMenu();
    }, this);
    panel_ = panel;
    // Measured before it shows, so it never appears at a wrong place.
    panel->adjustSize();
    const QSize card = panel->cardRect().size();
    QPoint corner = lastDown_;
    // The card opens towards the side with more room. In an 800 by 600 overlay, a press at (700,
    // 100) with a 200 by 150 card puts the corner at (500, 100).
    if (lastDown_.x() > width() / 2) corner.rx() -= card.width();
    if (lastDown_.y() > height() / 2) corner.ry() -= card.height();
    // Keeps the card inside the overlay. The qMax holds the upper bound at 0 when the card is
    // larger than the overlay, which pins it to the left or top edge.
    corner.setX(qBound(0, corner.x(), qMax(0, width() - card.width())));
    corner.setY(qBound(0, corner.y(), qMax(0, height() - card.height())));
    // Shifts by the margin so that the card's corner, not the shadow's, lands on the chosen point.
    panel->move(corner - QPoint(shadowMargin, shadowMargin));
    panel->raise();
    panel->show();
}

void DesktopContextMenuOverlay::hideMenu()
{
    if (!panel_) return;
    QWidget *panel = panel_;
    // Cleared before hiding, so anything that runs during the hide already finds no menu open.
    panel_ = nullptr;
    panel->hide();
    panel->deleteLater();
}

void DesktopContextMenuOverlay::resizeEvent(QResizeEvent *)
{
    // The place was worked out for the old size, so the menu closes and is not moved.
    hideMenu();
}

// Watches key and mouse events and consumes nothing but the Escape that closes a menu; everything
// else returns false and reaches its target.
bool DesktopContextMenuOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Keys while the menu shows: Escape closes it; any other key closes it too and goes on
    // to where the author was typing.
    if (type == QEvent::KeyPress && isMenuShown()) {
        auto *target = qobject_cast<QWidget *>(watched);
        // Keys sent to another window, or to an object that is not a widget, leave the menu open.
        if (target && target->window() == window()) {
            const bool escape = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
            hideMenu();
            return escape;
        }
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !widget->isWidgetType() || widget->window() != window()) return false;
    // Only the overlay and its descendants count; a press elsewhere in the window neither closes
    // the menu nor moves the stored position.
    if (widget != this && !isAncestorOf(widget)) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // The event's own position is relative to the widget that receives it, so the global one is
    // mapped into the overlay. A press passed up from child to parent gives the same result each
    // time.
    const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
    const bool onMenu = panel_ && (widget == panel_ || panel_->isAncestorOf(widget));
    if (type == QEvent::MouseButtonPress) {
        lastDown_ = pos;
        pressOrigin_ = pos;
        pressedOutside_ = !onMenu;
        // A tap or a right-click outside closes the menu; a right-click on a region then
        // opens that region's menu at the new place.
        if (!onMenu && isMenuShown()) hideMenu();
    } else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && pressedOutside_ &&
               isMenuShown() && (pos - pressOrigin_).manhattanLength() >= QApplication::startDragDistance()) {
        // A left drag begun outside the menu closes it once the horizontal and vertical moves add
        // up to the drag distance: with a distance of 10, 6 right and 4 down is enough.
        hideMenu();
    }
    return false;
}

DesktopContextMenu::DesktopContextMenu(QWidget *child, QList<DesktopContextMenuItem> items, QWidget *parent)
    : QWidget(parent), child_(child), items_(std::move(items))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_) layout->addWidget(child_);
}

void DesktopContextMenu::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the mouse opens it (a long press or the menu key does not).
    if (event->reason() != QContextMenuEvent::Mouse) {
        event->ignore();
        return;
    }
    DesktopContextMenuOverlay *overlay = DesktopContextMenuOverlay::of(this);
    // Without an overlay nothing can show the menu, so the event is left for a parent widget.
    if (!overlay) {
        event->ignore();
        return;
    }
    // Accepting stops the event from going on to an enclosing region, so with nested regions the
    // innermost menu shows.
    event->accept();
    overlay->showMenu(items_);
}
