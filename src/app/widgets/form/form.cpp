/*
 * Keeps the values of named fields, checks them and stores them on request. Fields register with
 * the form and report user changes through didChange, which updates the kept values and emits
 * fieldChanged. The kept values outlive the fields, so a control that is rebuilt under the same
 * name gets its value back, while the saved values change only in save. Field and form point at
 * each other, and whichever goes first clears the link.
 */
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"

#include <QVBoxLayout>

FormField::FormField(QString name, Validator validator, QVariant initialValue)
    : name_(std::move(name)), validator_(std::move(validator)), initialValue_(std::move(initialValue))
{
}

FormField::~FormField()
{
    // The control is gone already: the form keeps the last reported value.
    if (form_) form_->fields_.removeOne(this);
}

void FormField::setErrorText(const QString &message)
{
    errorText_ = message;
    showError(message);
}

void FormField::didChange()
{
    if (form_) form_->onFieldChanged(this);
}

Form::Form(QWidget *parent) : QWidget(parent), column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("form"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

Form::~Form()
{
    // Child fields are deleted after this body, when the list is already gone; cutting the link
    // keeps their destructors from reaching into it.
    for (FormField *f : fields_) f->form_ = nullptr;
}

void Form::addField(QWidget *field)
{
    column_->addWidget(field);
    if (auto *f = dynamic_cast<FormField *>(field)) registerField(f);
}

void Form::registerField(FormField *field)
{
    if (fields_.contains(field)) return;
    // A new field takes over the name of an older one. Unregistering the old field stores its
    // value first, so the new one picks it up just below.
    if (FormField *other = this->field(field->name())) unregisterField(other);
    fields_.append(field);
    field->form_ = this;
    if (kept_.contains(field->name())) {
        field->setFieldValue(kept_.value(field->name()));
    } else {
        field->setFieldValue(field->initialValue());
        // Read back from the control, so the kept value is what the control made of the initial
        // one.
        kept_.insert(field->name(), field->fieldValue());
    }
}

void Form::unregisterField(FormField *field)
{
    if (!fields_.removeOne(field)) return;
    kept_.insert(field->name(), field->fieldValue());
    field->form_ = nullptr;
}

FormField *Form::field(const QString &name) const
{
    for (FormField *f : fields_)
        if (f->name() == name) return f;
    return nullptr;
}

QStringList Form::fieldNames() const
{
    QStringList names;
    for (FormField *f : fields_) names << f->name();
    return names;
}

bool Form::validate()
{
    bool valid = true;
    for (FormField *f : fields_) {
        std::optional<QString> message;
        if (f->validator()) message = f->validator()(f->fieldValue());
        f->setErrorText(message.value_or(QString()));
        if (message) valid = false;
    }
    if (!valid) ++refusals_;
    return valid;
}

bool Form::focusFirstInvalid()
{
    for (FormField *f : fields_) {
        if (f->errorText().isEmpty())
            continue;
        QWidget *target = nullptr;
        // A text field is a container, so the focus goes to the line inside it.
        if (auto *text = dynamic_cast<FormTextField *>(f))
            target = text->lineEdit();
        else if (auto *widget = dynamic_cast<QWidget *>(f))
            target = widget;
        if (!target)
            continue;
        target->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void Form::save()
{
    for (FormField *f : fields_) {
        kept_.insert(f->name(), f->fieldValue());
        saved_.insert(f->name(), f->fieldValue());
    }
}

QVariant Form::currentValue(const QString &name) const
{
    if (FormField *f = field(name)) return f->fieldValue();
    return kept_.value(name);
}

void Form::setValue(const QString &name, const QVariant &value)
{
    // Kept even when no field has this name yet; one that registers later starts with this value
    // instead of its initial one.
    kept_.insert(name, value);
    if (FormField *f = field(name)) f->setFieldValue(value);
}

void Form::invalidateField(const QString &name, const QString &message)
{
    if (FormField *f = field(name)) f->setErrorText(message);
}

void Form::onFieldChanged(FormField *field)
{
    // Updated before the signal, so the stored value is current when receivers run.
    kept_.insert(field->name(), field->fieldValue());
    Q_EMIT fieldChanged(field->name(), field->fieldValue());
}
