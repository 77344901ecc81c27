/*
 * Frames a body widget with a title and a close cross, and forwards opening and closing to
 * whichever overlay host is installed at the time of the call. The frame stores no handle: the
 * cross finds its own entry through the host. Without a host, closing does nothing.
 */
#include "app/widgets/overlay/styled_dialog.h"

#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/soft_shadow.h"
#include "core/utils/logger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

StyledDialog::StyledDialog(QString title, QWidget *child, StyledDialogOptions options, QWidget *parent)
    : DialogSurface(24, &ThemeTokens::dialogBackground, parent), options_(options),
      title_(new DialogTitle(std::move(title))), child_(child)
{
    setObjectName(QStringLiteral("styledDialog"));
    setMaximumSize(options_.maxWidth, options_.maxHeight);
    // Looks up the entry holding this frame on each click, so the cross closes its own dialog even
    // when a newer one lies on top.
    close_ = new HoverIconButton(Glyphs::close, [this] { StyledDialog::dismissContaining(this); });
    close_->setObjectName(QStringLiteral("dialogCloseButton"));
    // Escape closes every dialog: the header's cross takes no keys, so a dialog opens with
    // the keys on its own content and a typed space never closes it.
    close_->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(options_.padding);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 16, 0, 16);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(close_);
    layout->addLayout(header);
    // Without a child the stretch takes the spare height and keeps the header at the top.
    if (child_) layout->addWidget(child_, 1);
    else layout->addStretch(1);
    // Sets the cross's tooltip, so it has to run after close_ is created.
    retranslate();
}

void StyledDialog::retranslate()
{
    close_->setTooltipText(VeluLocalizations().close());
}

DialogHandle StyledDialog::show(QWidget *dialog, Qt::Alignment alignment, QColor maskColor)
{
    DialogOptions options;
    options.alignment = alignment;
    options.maskColor = maskColor;
    return show(dialog, std::move(options));
}

// Ownership of the dialog passes in here on either path: with no host it is deleted at once, which
// leaves the caller's pointer dangling.
DialogHandle StyledDialog::show(QWidget *dialog, DialogOptions options)
{
    OverlayHost *host = OverlayHost::installed();
    if (!host) {
        Logger::info(QStringLiteral("dialog without an overlay host"));
        delete dialog;
        return {};
    }
    return host->showDialog(dialog, std::move(options));
}

void StyledDialog::dismiss()
{
    if (OverlayHost *host = OverlayHost::installed()) host->dismissDialog();
}

void StyledDialog::dismiss(const DialogHandle &handle)
{
    if (OverlayHost *host = OverlayHost::installed()) host->dismissDialog(handle);
}

void StyledDialog::dismissContaining(const QWidget *widget)
{
    OverlayHost *host = OverlayHost::installed();
    if (!host) return;
    const DialogHandle handle = host->handleOf(widget);
    if (handle.isOpen()) host->dismissDialog(handle);
}
