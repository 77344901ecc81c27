#pragma once

#include "app/widgets/form/validators.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class Form;
class QVBoxLayout;

// A named field of a form. The form owns the values: a field reports its changes
// to it and shows the message of its check when the form validates.
class FormField {
public:
    FormField(QString name, Validator validator = {}, QVariant initialValue = {});
    virtual ~FormField();

    const QString &name() const { return name_; }
    const Validator &validator() const { return validator_; }
    void setValidator(Validator validator) { validator_ = std::move(validator); }
    const QVariant &initialValue() const { return initialValue_; }
    QString errorText() const { return errorText_; }
    Form *form() const { return form_; }

    // The value the control holds now.
    virtual QVariant fieldValue() const = 0;
    // Puts a value into the control (without reporting it back as a user change).
    virtual void setFieldValue(const QVariant &value) = 0;
    // Shows or clears (empty) the check's message.
    void setErrorText(const QString &message);

protected:
    // Controls call this on every user change.
    void didChange();
    virtual void showError(const QString &message) = 0;

private:
    friend class Form;
    QString name_;
    Validator validator_;
    QVariant initialValue_;
    QString errorText_;
    QPointer<Form> form_;
};

// The form container: fields register under their names, `validate` runs every field's
// check, `save` stores the fields' current values, `values` gives what was saved.
class Form : public QWidget {
    Q_OBJECT

public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Adds a row to the form's column; a FormField row is registered too.
    void addField(QWidget *field);
    // Registers a field placed elsewhere in the form's tree. Its initial value is applied
    // when it first registers; a field registering again under a known name takes the
    // value the form kept.
    void registerField(FormField *field);
    void unregisterField(FormField *field);

    FormField *field(const QString &name) const;
    QStringList fieldNames() const;

    // Runs every check; shows each failing field's message and clears the others.
    // True when every field passes.
    bool validate();
    // Gives the keyboard to the first field whose check failed at the last validate
    // (its line, where it has one); false when every field passed.
    bool focusFirstInvalid();
    // How many validates have refused so far: a caller sees whether a flow it ran refused.
    int refusals() const { return refusals_; }
    // Stores every field's current value into values().
    void save();
    // The values stored by the last save, by field name.
    QVariantMap values() const { return saved_; }
    QVariant value(const QString &name) const { return saved_.value(name); }
    // The value a field holds now (before any save).
    QVariant currentValue(const QString &name) const;
    void setValue(const QString &name, const QVariant &value);
    // Marks a field invalid with a message of the caller (a name already taken).
    void invalidateField(const QString &name, const QString &message);

    QVBoxLayout *column() const { return column_; }

Q_SIGNALS:
    void fieldChanged(const QString &name, const QVariant &value);

private:
    friend class FormField;
    void onFieldChanged(FormField *field);

    QVBoxLayout *column_;
    QList<FormField *> fields_;
    QVariantMap kept_;
    QVariantMap saved_;
    int refusals_ = 0;
};
