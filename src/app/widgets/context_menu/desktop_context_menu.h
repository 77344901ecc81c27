#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class DesktopContextMenuPanel;

struct DesktopContextMenuItem {
    QString glyph;     // empty: none
    QString label;     // empty: a divider
    std::function<void()> onPressed;
    QString shortcut;  // shown at the right, e.g. "Ctrl+Alt+E"

    static DesktopContextMenuItem divider() { return {}; }
    bool isDivider() const { return label.isEmpty(); }
};

// Placed around the whole window content: records where every pointer-down inside it
// happened and shows the context menu a region asks for there, opening towards the
// larger free area. Outside taps, drags, right-clicks and resizes close it.
class DesktopContextMenuOverlay : public QWidget {
    Q_OBJECT

public:
    explicit DesktopContextMenuOverlay(QWidget *child, QWidget *parent = nullptr);
    ~DesktopContextMenuOverlay() override;

    QWidget *child() const { return child_; }
    // The nearest overlay at or above `widget`; null when none.
    static DesktopContextMenuOverlay *of(const QWidget *widget);

    void showMenu(const QList<DesktopContextMenuItem> &items);
    void hideMenu();
    bool isMenuShown() const;
    QWidget *menuWidget() const;  // the card, for tests
    QPoint lastPointerDown() const { return lastDown_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *child_;
    QPointer<DesktopContextMenuPanel> panel_;
    QPoint lastDown_;
    QPoint pressOrigin_;
    bool pressedOutside_ = false;
};

// A region with a context menu: a right click on the child shows the items in the
// nearest overlay. A long press does not open it.
class DesktopContextMenu : public QWidget {
    Q_OBJECT

public:
    DesktopContextMenu(QWidget *child, QList<DesktopContextMenuItem> items, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    void setItems(QList<DesktopContextMenuItem> items) { items_ = std::move(items); }
    const QList<DesktopContextMenuItem> &items() const { return items_; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *child_;
    QList<DesktopContextMenuItem> items_;
};
