#pragma once

#include "app/widgets/form/form.h"

#include <QWidget>

class QLabel;
class QLineEdit;

// The form facility's one-line text field: the input and, under it, the message of its
// check after a failed validation. Styled fields build on it.
class FormTextField : public QWidget, public FormField {
    Q_OBJECT

public:
    FormTextField(QString name, Validator validator = {}, QString initialValue = {}, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit_; }
    QLabel *errorLabel() const { return error_; }

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &message) override;
    void changeEvent(QEvent *) override;

private:
    void applyColors();
    QLineEdit *edit_;
    QLabel *error_;
};
