/*
 * Wraps a form in a dialog with cancel and confirm, and hands the confirm callback a key made of
 * guarded pointers. A click on confirm and Enter in a one-line form both end in runConfirm(),
 * which calls the callback and then compares the form's refusal count to decide whether to move
 * the focus. Closing goes through handle(), which looks the dialog up in the installed overlay
 * host at each call.
 */
#include "app/widgets/overlay/form_dialog.h"

#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormDialogKey::FormDialogKey(QPointer<LoadingTextButton> button, QPointer<FormDialog> dialog)
    : button_(std::move(button)), dialog_(std::move(dialog))
{
}

void FormDialogKey::loading() const
{
    if (button_) button_->loading();
}

void FormDialogKey::finish() const
{
    if (button_) button_->finish();
}

bool FormDialogKey::isLoading() const
{
    return button_ && button_->isLoading();
}

void FormDialogKey::dismiss() const
{
    if (dialog_) dialog_->dismiss();
}

bool FormDialogKey::isOpen() const
{
    return dialog_ && dialog_->handle().isOpen();
}

Form *FormDialogKey::form() const
{
    return dialog_ ? dialog_->form() : nullptr;
}

FormDialog::FormDialog(Form *form, std::function<void(FormDialogKey)> onConfirm, FormDialogOptions options,
                       QWidget *parent)
    : DialogSurface(24, &ThemeTokens::dialogBackground, parent), form_(form), onConfirm_(std::move(onConfirm)),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("formDialog"));
    const ThemeTokens &t = currentTokens();
    cancel_ = LoadingTextButton::withText([this] { dismiss(); }, QString(), 14, t.neutralGrey);
    cancel_->setObjectName(QStringLiteral("formDialogCancel"));
    confirm_ = LoadingTextButton::withText(
        [this] {
            // Not awaited: the callback runs its own flow.
            runConfirm();
        },
        QString(), 14, options_.confirmButtonColor.value_or(t.accentText));
    confirm_->setObjectName(QStringLiteral("formDialogConfirm"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    if (!options_.title.isEmpty()) {
        title_ = new DialogTitle(options_.title);
        auto *row = new QHBoxLayout;
        row->addWidget(title_);
        row->addStretch(1);
        layout->addLayout(row);
    }
    if (form_) {
        form_->setFixedWidth(300);
        layout->addWidget(form_, 0, Qt::AlignLeft);
        // A form of one line (a title) is confirmed by Enter in it, as by its button, and
        // by Enter on its other fields (an icon just chosen), which take none themselves.
        const QList<QLineEdit *> lines = form_->findChildren<QLineEdit *>();
        // Worked out once, here: line edits added to the form later do not change it. A sole line
        // with submitsItselfProperty set turns it off.
        enterConfirms_ = lines.size() == 1 && !lines.first()->property(submitsItselfProperty).toBool();
    }
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    layout->addLayout(actions);
    retranslate();
}

FormDialogKey FormDialog::key() const
{
    // Both pointers clear themselves when their widget is deleted, so a callback may keep the key
    // across a wait.
    return FormDialogKey(QPointer<LoadingTextButton>(confirm_), QPointer<FormDialog>(const_cast<FormDialog *>(this)));
}

DialogHandle FormDialog::handle() const
{
    OverlayHost *host = OverlayHost::installed();
    return host ? host->handleOf(this) : DialogHandle();
}

void FormDialog::dismiss()
{
    const DialogHandle own = handle();
    // A dialog not yet shown or already closed gets an empty handle, which is not open, so a
    // second dismiss does nothing.
    if (own.isOpen()) StyledDialog::dismiss(own);
}

void FormDialog::retranslate()
{
    const VeluLocalizations l10n;
    cancel_->label()->setText(l10n.cancel());
    confirm_->label()->setText(options_.confirmLabel.value_or(l10n.confirm()));
    cancel_->updateGeometry();
    confirm_->updateGeometry();
}

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    // What reaches the dialog is what its fields left: the line passes Enter on too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QWidget *focus = QApplication::focusWidget();
    // Keypad Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter goes to the base
    // class. The focus must be within the form, so Enter on the cancel button does not confirm
    // here. enterConfirms_ is set only when there is a form, so testing it first keeps form_ from
    // being null below.
    if (!enterConfirms_ || !enter || (event->modifiers() & ~Qt::KeypadModifier) || !focus ||
        !form_->isAncestorOf(focus)) {
        DialogSurface::keyPressEvent(event);
        return;
    }
    event->accept();
    // The event is already accepted, so Enter during loading is swallowed and does not start the
    // callback again.
    if (confirm_->isEnabled() && !confirm_->isLoading())
        runConfirm();
}

void FormDialog::runConfirm()
{
    if (!onConfirm_) return;
    // The callback may close the dialog, so both are watched and no member is touched after it
    // returns.
    QPointer<FormDialog> self(this);
    QPointer<Form> form(form_);
    // Compared as a count: going from 2 to 3 means this run was refused, while older refusals
    // leave it equal.
    const int refusedBefore = form ? form->refusals() : 0;
    onConfirm_(key());
    // The callbacks check their form before any wait, so a refusal is known here; the
    // keys would otherwise stay on the button and typing would go nowhere.
    if (self && form && form->refusals() != refusedBefore)
        form->focusFirstInvalid();
}

QSize FormDialog::sizeHint() const
{
    const QSize hint = layout()->sizeHint();
    // At least 348 wide: the form's fixed 300 plus a margin of 24 on both sides.
    return {qMax(hint.width(), 300 + 48), hint.height()};
}
