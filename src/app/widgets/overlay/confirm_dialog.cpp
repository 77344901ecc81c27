/*
 * Builds a message box whose two buttons take it off the overlay host's stack. Cancel dismisses by
 * the widget itself; confirm notes its own handle, runs the stored action, then closes by that
 * handle. Button texts start empty and are filled by retranslate(), at the end of the constructor
 * and on a language change.
 */
#include "app/widgets/overlay/confirm_dialog.h"

#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QString message, std::function<void()> onConfirm, QWidget *parent)
    : DialogSurface(20, &ThemeTokens::dialogBackground, parent), message_(std::move(message)),
      onConfirm_(std::move(onConfirm)),
      messageLabel_(new QLabel(message_))
{
    setObjectName(QStringLiteral("confirmDialog"));
    messageLabel_->setObjectName(QStringLiteral("confirmMessage"));
    // Plain text, so angle brackets in a message show as typed instead of being read as rich text.
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setWordWrap(true);
    const ThemeTokens &t = currentTokens();
    cancel_ = LoadingTextButton::withText([this] { StyledDialog::dismissContaining(this); }, QString(), 14,
                                          t.neutralGrey);
    cancel_->setObjectName(QStringLiteral("confirmCancel"));
    confirm_ = LoadingTextButton::withText(
        [this] {
            QPointer<ConfirmDialog> self(this);
            // Taken before the action runs: the action may close this dialog, and handleOf() finds
            // only entries still on the stack.
            const DialogHandle own = OverlayHost::installed() ? OverlayHost::installed()->handleOf(this) : DialogHandle();
            if (onConfirm_) onConfirm_();
            // Our own entry only: when the action already closed it, the dialog beneath stays.
            StyledDialog::dismiss(own);
        },
        QString(), 14, t.accentText);
    confirm_->setObjectName(QStringLiteral("confirmConfirm"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(20);
    layout->addWidget(messageLabel_);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    layout->addLayout(actions);
    retranslate();
}

QAbstractButton *ConfirmDialog::cancelButton() const { return cancel_; }
QAbstractButton *ConfirmDialog::confirmButton() const { return confirm_; }

void ConfirmDialog::retranslate()
{
    const VeluLocalizations l10n;
    cancel_->label()->setText(l10n.cancel());
    confirm_->label()->setText(l10n.confirm());
    cancel_->updateGeometry();
    confirm_->updateGeometry();
}

QSize ConfirmDialog::sizeHint() const
{
    // Alert dialogs are 280 to 560 wide.
    const int width = qBound(280, messageLabel_->sizeHint().width() + 48, 560);
    // The 48 is the left and right margins: a label hint of 200 gives 248, raised to 280, and 600
    // gives 648, cut to 560. The wrapped label makes the height depend on the width.
    return {width, layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : layout()->sizeHint().height()};
}
