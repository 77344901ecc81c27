#pragma once

#include "app/widgets/overlay/dialog_surface.h"

#include <functional>

class QLabel;
class QAbstractButton;
class LoadingTextButton;

// Asks to confirm one action: the message, then cancel and confirm at the bottom right.
// Both buttons close this dialog's own entry; confirm first starts the action (not
// awaited), so the dialog closes before any awaited work of the action ends.
class ConfirmDialog : public DialogSurface {
    Q_OBJECT

public:
    ConfirmDialog(QString message, std::function<void()> onConfirm, QWidget *parent = nullptr);

    QAbstractButton *cancelButton() const;
    QAbstractButton *confirmButton() const;
    QString message() const { return message_; }

    QSize sizeHint() const override;

private:
    void retranslate() override;
    QString message_;
    std::function<void()> onConfirm_;
    QLabel *messageLabel_;
    LoadingTextButton *cancel_;
    LoadingTextButton *confirm_;
};
