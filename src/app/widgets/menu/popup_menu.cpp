/*
 * Opens a trigger button's items as a column of chips in a see-through QMenu, above a dimming
 * widget laid over the window. Each opening builds a new menu, panel and mask from the current
 * items. A chip closes the menu and then runs its action; a press between chips only closes it.
 * However the menu hides, its mask is removed with it. The mask belongs to the window and the menu
 * can delete itself, so both are held through QPointer.
 */
#include "app/widgets/menu/popup_menu.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/soft_shadow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int chipGap = 12;
constexpr int chipPadding = 8;
constexpr int glyphSize = 14;

// Used for both measuring and painting, so the width from sizeHint fits the drawn text.
QFont chipFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}

// One chip: glyph, label, 8 px padding, corner radius 5, elevation 1, no outline.
class PopupChip : public QAbstractButton {
public:
    PopupChip(const PopupMenuItemData &item, QWidget *parent) : QAbstractButton(parent), glyph_(item.glyph)
    {
        setText(item.label);
        setCursor(Qt::PointingHandCursor);
        // Makes the chip repaint when the pointer enters or leaves, which the hover fill needs.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("popupChip"));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(chipFont(font()));
        // A 40 px label with a glyph gives 40 + 16 + 2 + 14 + 8 = 80 px. The parts must match the
        // steps of x in paintEvent.
        int w = fm.horizontalAdvance(text()) + 2 * chipPadding + 2;
        if (!glyph_.isEmpty()) w += glyphSize + 8;
        return {w, qMax(fm.height(), glyphSize) + 2 * chipPadding + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeTokens &t = currentTokens();
        // The bottom pixel row is left free for the shadow, which is the same shape drawn 1 px
        // lower.
        const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -1);
        QColor shadow = t.shadow;
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(box.translated(0, 1), 5, 5);
        QColor fill = t.popupChipBackground;
        // Pressed wins over hover and focus. Those two lighten the fill in a dark theme and darken
        // it in a light one.
        if (isDown()) fill = fill.darker(110);
        else if (underMouse() || hasFocus()) fill = t.dark ? fill.lighter(125) : fill.darker(106);
        p.setBrush(fill);
        p.drawRoundedRect(box, 5, 5);
        qreal x = box.left() + chipPadding;
        if (!glyph_.isEmpty()) {
            const QPixmap pm = glyphPixmap(glyph_, t.popupChipGlyph, glyphSize, devicePixelRatioF());
            p.drawPixmap(QPointF(x, box.center().y() - glyphSize / 2.0), pm);
            x += glyphSize + 8;
        }
        p.setFont(chipFont(font()));
        p.setPen(t.text.labelLarge.color.value_or(t.textColor));
        p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString glyph_;
};

// The chips in a column; a click between them counts as the background.
class PopupMenuPanel : public QWidget {
public:
    // Created without a parent; the QWidgetAction takes ownership in open().
    explicit PopupMenuPanel(std::function<void()> close) : close_(std::move(close))
    {
        setObjectName(QStringLiteral("popupMenuPanel"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(chipGap);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Presses on a chip are handled by the chip, so only those in the gaps arrive here.
        event->accept();
        if (close_) close_();
    }

private:
    std::function<void()> close_;
};

// The dimming over the window while the menu is open. The press that closes the pop-up
// lands here, so it reaches nothing beneath.
class PopupMenuMask : public QWidget {
public:
    explicit PopupMenuMask(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("popupMenuMask"));
        setGeometry(window->rect());
        // The mask is not in a layout, so it watches the window to follow its size.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().popupMenuMask); }
    // An unaccepted press would be passed on to the parent, the window being dimmed.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// The pop-up holding the panel: no frame and no fill of its own, only the chips show.
class PopupMenuWindow : public QMenu {
public:
    explicit PopupMenuWindow(QWidget *parent) : QMenu(parent)
    {
        setObjectName(QStringLiteral("popupMenuWindow"));
        // Each opening makes a new menu, so a closed one must not pile up under its parent.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowFlag(Qt::NoDropShadowWindowHint);
        setStyleSheet(QStringLiteral("QMenu { background: transparent; border: none; padding: 0; margin: 0; }"));
    }

    // Without a compositor the see-through parts would show black: only the chips are
    // part of the window.
    void shapeToChips(QWidget *panel)
    {
        QRegion shape;
        for (QAbstractButton *chip : panel->findChildren<QAbstractButton *>()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(QRect(chip->mapTo(this, QPoint(0, 0)), chip->size())), 5, 5);
            shape += QRegion(path.toFillPolygon().toPolygon());
        }
        // With no chips the window keeps its full shape.
        if (!shape.isEmpty()) setMask(shape);
    }
};

}  // namespace

PopupMenu::PopupMenu(QList<PopupMenuItemData> items, HoverIconButton *trigger, QWidget *parent)
    : QWidget(parent), items_(std::move(items)), trigger_(trigger)
{
    setObjectName(QStringLiteral("popupMenu"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the trigger a child of this widget, so the tap handler's captured pointer
    // to the menu stays valid as long as the trigger remains there.
    layout->addWidget(trigger_);
    trigger_->setOnTap([this] { open(); });
}

PopupMenu::~PopupMenu()
{
    // Null if the window has already destroyed it, and deleting null does nothing.
    delete mask_;  // a child of the window, not of the menu
}

bool PopupMenu::isOpen() const
{
    // Deletion on close is deferred, so the pointer can outlast the visible menu; both must be
    // tested.
    return menu_ && menu_->isVisible();
}

void PopupMenu::closeMenu()
{
    if (menu_) menu_->close();
    // Closing may already have scheduled this through aboutToHide; a second deleteLater is
    // harmless.
    if (mask_) mask_->deleteLater();
}

QPoint PopupMenu::placeWithin(QPoint wanted, QSize size, const QRect &area)
{
    if (area.isEmpty()) return wanted;
    QPoint at = wanted;
    // On an area from 0 to 1920, a menu 120 wide wanted at 1900 moves to 1800. The outer max comes
    // last, so a menu wider than the area starts at its left edge.
    at.setX(std::max(area.left(), std::min(at.x(), area.left() + area.width() - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.top() + area.height() - size.height())));
    return at;
}

void PopupMenu::open()
{
    if (isOpen()) return;
    // The handlers may fire after this widget is gone; the guarded pointer turns them into no-ops.
    QPointer<PopupMenu> self(this);
    auto closeMenu = [self] {
        if (self) self->closeMenu();
    };
    auto *menu = new PopupMenuWindow(this);
    auto *panel = new PopupMenuPanel(closeMenu);
    for (const PopupMenuItemData &item : items_) {
        auto *chip = new PopupChip(item, panel);
        // Copied into the handler, so setItems can replace the list while the menu is open.
        const std::function<void()> action = item.onPressed;
        QObject::connect(chip, &QAbstractButton::clicked, panel, [action, closeMenu] {
            // Closed first: what the action opens (a dialog) gets the focus.
            closeMenu();
            if (action) action();
        });
        panel->layout()->addWidget(chip);
    }
    panel->adjustSize();
    auto *entry = new QWidgetAction(menu);
    entry->setDefaultWidget(panel);
    menu->addAction(entry);
    menu->adjustSize();

    QWidget *window = trigger_->window();
    // Parented to the window rather than to this widget, so that it covers the whole window.
    mask_ = new PopupMenuMask(window);
    mask_->show();
    mask_->raise();
    // The handler holds this opening's own mask, not mask_, so a late hide cannot remove the mask
    // of a newer opening.
    QPointer<QWidget> mask = mask_;
    // Covers the ways of closing that bypass closeMenu, such as Escape or a click outside.
    connect(menu, &QMenu::aboutToHide, this, [mask] {
        if (mask) mask->deleteLater();
    });

    // The line starts at the trigger's centre moved by (-5, 30), chips aligned left;
    // near a screen edge the whole line moves back onto the screen.
    const QPoint wanted = trigger_->mapToGlobal(trigger_->rect().center()) + QPoint(-5, 30);
    QScreen *screen = trigger_->screen() ? trigger_->screen() : QGuiApplication::primaryScreen();
    // Without a screen the rectangle is empty, and placeWithin returns the wanted point unchanged.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize size = menu->sizeHint();
    menu_ = menu;
    // popup() returns at once, unlike exec(), so the shaping below happens while the menu is open.
    menu->popup(placeWithin(wanted, size, area));
    menu->shapeToChips(panel);
}
