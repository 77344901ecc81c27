/*
 * Builds one context menu from the text field's default actions followed by the editor's extra
 * ones. The constructor takes over the default menu: its actions move here and the emptied menu is
 * deleted, so the caller must not use it again.
 */
#include "app/features/editor/rozedizeru/custom_text_field_context_menu.h"

#include "app/core/global/plain_text.h"
#include <QAction>

CustomTextFieldContextMenu::CustomTextFieldContextMenu(TextEditingValue editingValue, QMenu *defaultItems,
                                                       QList<CustomSelectionToolbarItem> extraItems,
                                                       std::function<void(const TextEditingValue &)> onPasted,
                                                       QWidget *parent)
    : QMenu(parent), editingValue_(std::move(editingValue))
{
    setObjectName(QStringLiteral("customTextFieldContextMenu"));
    setToolTipsVisible(true);
    if (defaultItems) {
        bool pasteSeen = false;
        for (QAction *action : defaultItems->actions()) {
            // The actions must change parent, or they would be destroyed together with
            // defaultItems.
            action->setParent(this);
            // Only the first action with this object name is hooked, so onPasted runs once per
            // paste.
            if (!pasteSeen && action->objectName() == QLatin1String("edit-paste")) {
                pasteSeen = true;
                // Paste as it was (text only), then tell the editor.
                connect(action, &QAction::triggered, this, [this, onPasted] {
                    // Passes the value the menu was constructed with, not the text as it stands
                    // after the paste.
                    if (onPasted)
                        onPasted(editingValue_);
                });
            }
            addAction(action);
        }
        defaultItems->deleteLater();
    }
    const QList<QAction *> extra = getAdaptiveButtons(extraItems, this);
    // The separator appears only when there are entries on both sides of it.
    if (!extra.isEmpty() && !actions().isEmpty())
        addSeparator();
    addActions(extra);
}

QList<QAction *> CustomTextFieldContextMenu::getAdaptiveButtons(const QList<CustomSelectionToolbarItem> &items,
                                                                QObject *parent)
{
    QList<QAction *> out;
    for (const auto &item : items) {
        auto *action = new QAction(parent);
        // A child, when present, takes precedence over the label and can strike its text out.
        if (item.child) {
            action->setText(item.child->text);
            QFont font = action->font();
            font.setStrikeOut(item.child->strikeOut);
            action->setFont(font);
        } else {
            action->setText(item.label.value_or(QString()));
        }
        action->setToolTip(plainToolTip(item.tooltip.value_or(QString())));
        // With the action as context object, the connection ends when the action is destroyed.
        if (item.onPressed)
            QObject::connect(action, &QAction::triggered, action, item.onPressed);
        out.append(action);
    }
    return out;
}
