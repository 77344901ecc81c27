#pragma once

#include "app/widgets/form/field_label.h"
#include "app/widgets/form/form.h"

#include <QAbstractButton>
#include <QWidget>

// The choice of an emoji icon, always named "emoji" ("📖" unless an initial value is
// given). A click on the emoji opens the picker dialog; a choice there becomes the value.
class StyledEmojiField : public QWidget, public FormField {
    Q_OBJECT

public:
    static QString defaultEmoji() { return QStringLiteral("📖"); }

    explicit StyledEmojiField(QString initialValue = {}, int pickerSize = 348, QMargins insets = defaultFieldInsets(),
                              QWidget *parent = nullptr);

    QAbstractButton *cell() const { return cell_; }
    FieldLabel *label() const { return label_; }
    // Opens the picker dialog (what a click on the cell does).
    void openPicker();

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}

private:
    int pickerSize_;
    QString emoji_;
    FieldLabel *label_;
    QAbstractButton *cell_;
};
