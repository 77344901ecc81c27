#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

class HoverIconButton;

struct PopupMenuItemData {
    QString glyph;
    QString label;
    std::function<void()> onPressed;
};

// An icon button that opens its items as chips in a line going down from it, over a
// dimmed window. A chip runs its action and closes the menu; a click on the dimmed
// background closes it without action. The chips open in a real pop-up menu, placed
// whole on the screen, so the window's edge never cuts them.
class PopupMenu : public QWidget {
    Q_OBJECT

public:
    // `trigger` is owned by the menu; its own tap action is replaced by opening the menu.
    PopupMenu(QList<PopupMenuItemData> items, HoverIconButton *trigger, QWidget *parent = nullptr);
    ~PopupMenu() override;

    HoverIconButton *trigger() const { return trigger_; }
    void setItems(QList<PopupMenuItemData> items) { items_ = std::move(items); }
    const QList<PopupMenuItemData> &items() const { return items_; }

    void open();
    void closeMenu();
    bool isOpen() const;
    // The open pop-up (null while closed) and the dimming over the window, for tests.
    QMenu *menu() const { return menu_; }
    QWidget *mask() const { return mask_; }

    // Where a pop-up of `size` that wants its top-left corner at `wanted` goes so that
    // it lies whole within `area` (moved left and up as far as needed, never past the
    // area's left or top edge).
    static QPoint placeWithin(QPoint wanted, QSize size, const QRect &area);

private:
    QList<PopupMenuItemData> items_;
    HoverIconButton *trigger_;
    QPointer<QMenu> menu_;
    QPointer<QWidget> mask_;
};
