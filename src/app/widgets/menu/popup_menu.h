#pragma once

#include "app/widgets/overlay/dialog_handle.h"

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
// background closes it without action.
class PopupMenu : public QWidget {
    Q_OBJECT

public:
    // `trigger` is owned by the menu; its own tap action is replaced by opening the menu.
    PopupMenu(QList<PopupMenuItemData> items, HoverIconButton *trigger, QWidget *parent = nullptr);

    HoverIconButton *trigger() const { return trigger_; }
    void setItems(QList<PopupMenuItemData> items) { items_ = std::move(items); }
    const QList<PopupMenuItemData> &items() const { return items_; }

    void open();
    bool isOpen() const { return handle_.isOpen(); }
    DialogHandle handle() const { return handle_; }

private:
    QList<PopupMenuItemData> items_;
    HoverIconButton *trigger_;
    DialogHandle handle_;
};
