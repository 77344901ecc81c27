#pragma once

#include "app/widgets/overlay/dialog_handle.h"
#include "app/widgets/overlay/dialog_surface.h"
#include "app/widgets/overlay/overlay_host.h"

#include <QMargins>
#include <QWidget>

class DialogTitle;
class HoverIconButton;

struct StyledDialogOptions {
    QMargins padding{24, 24, 24, 24};
    int maxWidth = 640;
    int maxHeight = 480;
};

// The standard frame of a modal dialog: a rounded surface with a header row (the title
// and a close button) above the body, which takes the remaining height. The static
// operations open and close dialogs on the installed overlay host.
class StyledDialog : public DialogSurface {
    Q_OBJECT

public:
    StyledDialog(QString title, QWidget *child, StyledDialogOptions options = {}, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    DialogTitle *titleWidget() const { return title_; }
    HoverIconButton *closeButton() const { return close_; }
    const StyledDialogOptions &options() const { return options_; }

    QSize sizeHint() const override { return {options_.maxWidth, options_.maxHeight}; }

    // Opens `dialog` (owned by the host) on top of the other dialogs. The handle's
    // closed() completes when it closes. An empty handle when no host is installed.
    // Set (true) on a dialog whose surface is lighter than the dark page around it: in the
    // dark look its default mask is the deep one, so the page behind is seen dimmed.
    static constexpr const char *deepMaskInDarkProperty = "velumarkDeepMaskInDark";

    static DialogHandle show(QWidget *dialog, Qt::Alignment alignment = Qt::AlignCenter,
                             QColor maskColor = {});  // none given: the look's mask
    static DialogHandle show(QWidget *dialog, DialogOptions options);
    // Closes the most recently opened dialog; toasts and loading stay.
    static void dismiss();
    // Closes that dialog only (nothing when it is closed already).
    static void dismiss(const DialogHandle &handle);
    // Closes the dialog that holds `widget` (nothing when none does).
    static void dismissContaining(const QWidget *widget);

private:
    void retranslate() override;
    StyledDialogOptions options_;
    DialogTitle *title_;
    HoverIconButton *close_;
    QWidget *child_;
};
