/*
 * Builds a one-field title form and decides whether its value is handed to the caller. Enter in
 * the field and the dialog's confirm both end in save(), which starts the coroutine saveFlow().
 * That validates, compares with the starting title, asks the slip box for a card of the same title
 * and only then calls onSave_. The two share saving_, which is on while the lookup runs and makes
 * save() return at once.
 */
#include "app/features/slip_box/widgets/card_float_title_dialog.h"

#include "app/core/state/async.h"
#include "app/core/state/busy_guard.h"
#include "app/features/slip_box/bloc/slip_box_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QPointer>

namespace {

const QString titleField = QStringLiteral("title");

Validator titleValidator()
{
    const VeluLocalizations l10n;
    // Both length rules show this one message, so a title of 101 characters is told the whole
    // range, not just the limit it broke.
    const QString range = l10n.lengthRangeMessage(1, 100);
    return Validators::compose({Validators::required(l10n.requiredField()), Validators::maxLength(100, range),
                                Validators::minLength(1, range)});
}

Form *titleForm(const QString &initial, std::function<void()> submit)
{
    const VeluLocalizations l10n;
    auto *form = new Form;
    form->addField(new StyledTextField(titleField, {.label = l10n.title(),
                                                    .hint = l10n.title(),
                                                    .initialValue = initial,
                                                    .validator = titleValidator(),
                                                    .autofocus = true,
                                                    .onSubmitted = [submit](const QString &) { submit(); }}));
    return form;
}

QString initialOf(const QString &title)
{
    return title.isEmpty() ? CardFloatTitleDialog::timeStamp() : title;
}

} // namespace

// Both lambdas capture this before the members below exist, so the base may only store them while
// it is being built.
CardFloatTitleDialog::CardFloatTitleDialog(OnSave onSave, const QString &title, SlipBoxCubit *slipBox, QString userId,
                                           QWidget *parent)
    : FormDialog(titleForm(initialOf(title), [this] { save(); }), [this](FormDialogKey) { save(); }, {}, parent),
      onSave_(std::move(onSave)), initialTitle_(initialOf(title)), slipBox_(slipBox), userId_(std::move(userId))
{
    setObjectName(QStringLiteral("cardFloatTitleDialog"));
}

QString CardFloatTitleDialog::timeStamp()
{
    return PlatformServices::clock().now().toLocal().toQDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

void CardFloatTitleDialog::save()
{
    // Enter and the confirm button together ask once.
    if (saving_)
        return;
    launch(saveFlow(), QStringLiteral("checking the card title failed"));
}

QCoro::Task<void> CardFloatTitleDialog::saveFlow()
{
    QPointer<CardFloatTitleDialog> self(this);
    Form *titleForm = form();
    titleForm->save();
    if (!titleForm->validate())
        co_return;
    const QString value = titleForm->value(titleField).toString();
    const FormDialogKey dialog = key();
    // onSave_ is not called here either: accepting the value the dialog opened with tells the
    // caller nothing.
    if (value == initialTitle_) {
        dialog.dismiss();
        co_return;
    }
    bool exists = false;
    {
        // The inner block ends the guard before the answer is acted on, so a taken title can be
        // corrected and saved again.
        BusyGuard busy(this, [this](bool on) { saving_ = on; });
        dialog.loading();
        DataResponse<Card> found;
        if (slipBox_) {
            // Copied, not moved out of the member, as a second try needs the user id again.
            QString user = userId_;
            QString title = value;
            found = co_await slipBox_->getByTitle(std::move(user), std::move(title));
        }
        if (!self)
            co_return;
        dialog.finish();
        // A lookup that failed counts as no such card.
        exists = found.success && found.data.has_value();
    }
    if (exists) {
        titleForm->invalidateField(titleField, VeluLocalizations().itemExist(VeluLocalizations().title()));
        co_return;
    }
    if (onSave_)
        onSave_(value);
    dialog.dismiss();
}
