#pragma once

#include <QList>
#include <QMenu>
#include <QString>
#include <functional>
#include <optional>

// The text and selection of a field at one moment.
struct TextEditingValue {
    QString text;
    int selectionBase = 0;
    int selectionExtent = 0;
    bool operator==(const TextEditingValue &) const = default;
};

// An extra entry of the selection menu.
struct CustomSelectionToolbarItem {
    // What the entry shows in place of its label: a text drawn struck through or not.
    struct Child {
        QString text;
        bool strikeOut = false;
    };
    std::optional<QString> label;
    std::optional<Child> child;
    std::function<void()> onPressed;
    std::optional<QString> tooltip;
};

// The editor's selection menu: the platform's standard entries of a text field,
// with paste followed by `onPasted`, then the extra items.
class CustomTextFieldContextMenu : public QMenu {
    Q_OBJECT

public:
    // `defaultItems` are the standard entries (a menu whose actions are taken over).
    CustomTextFieldContextMenu(TextEditingValue editingValue, QMenu *defaultItems,
                               QList<CustomSelectionToolbarItem> extraItems,
                               std::function<void(const TextEditingValue &)> onPasted, QWidget *parent = nullptr);

    const TextEditingValue &editingValue() const { return editingValue_; }
    // The extra items as entries of the desktop style: the item's child or label
    // ("" when absent) with its tooltip ("" when absent).
    static QList<QAction *> getAdaptiveButtons(const QList<CustomSelectionToolbarItem> &items, QObject *parent);

private:
    TextEditingValue editingValue_;
};
