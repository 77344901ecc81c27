#pragma once

#include "app/widgets/overlay/dialog_handle.h"
#include "app/widgets/overlay/dialog_surface.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DialogTitle;
class Form;
class FormDialog;
class LoadingTextButton;

// What a form dialog hands its confirm callback: the confirm button's state (its
// spinner) and a way to close exactly this dialog. Safe to use after the dialog closed:
// every operation then does nothing.
class FormDialogKey {
public:
    FormDialogKey() = default;
    FormDialogKey(QPointer<LoadingTextButton> button, QPointer<FormDialog> dialog);

    void loading() const;
    void finish() const;
    bool isLoading() const;
    // Closes this dialog's own entry, never the one beneath it.
    void dismiss() const;
    bool isOpen() const;
    Form *form() const;
    LoadingTextButton *button() const { return button_; }

    bool operator==(const FormDialogKey &other) const { return button_ == other.button_; }

private:
    QPointer<LoadingTextButton> button_;
    QPointer<FormDialog> dialog_;
};

struct FormDialogOptions {
    QString title;
    std::optional<QString> confirmLabel;       // default: the `confirm` message
    std::optional<QColor> confirmButtonColor;  // default: mint
};

// A dialog around a form: the title row (only with a title), the form in a box exactly
// 300 wide, then cancel and the confirm button. It never saves, validates or closes by
// itself on confirm: the callback owns that flow (save, validate, key.loading(), work,
// key.finish(), key.dismiss() on success).
class FormDialog : public DialogSurface {
    Q_OBJECT

public:
    FormDialog(Form *form, std::function<void(FormDialogKey)> onConfirm, FormDialogOptions options = {},
               QWidget *parent = nullptr);

    // The same key for the life of the dialog.
    FormDialogKey key() const;
    Form *form() const { return form_; }
    LoadingTextButton *confirmButton() const { return confirm_; }
    LoadingTextButton *cancelButton() const { return cancel_; }
    DialogTitle *titleWidget() const { return title_; }
    // This dialog's entry in the overlay host (empty while not shown).
    DialogHandle handle() const;
    void dismiss();

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate() override;
    // Runs the callback; a confirm it refused gives the keys to the field to correct.
    void runConfirm();
    Form *form_;
    // A form of one line is confirmed by Enter in any of its fields.
    bool enterConfirms_ = false;
    std::function<void(FormDialogKey)> onConfirm_;
    FormDialogOptions options_;
    DialogTitle *title_ = nullptr;
    LoadingTextButton *cancel_;
    LoadingTextButton *confirm_;
};
