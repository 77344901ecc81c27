#pragma once

#include "app/widgets/form/form.h"

#include <QWidget>

class QCheckBox;

// A dense row: the box, then its label. A click anywhere on the row toggles the value;
// the row leaves no gap below itself.
class StyledCheckboxField : public QWidget, public FormField {
    Q_OBJECT

public:
    StyledCheckboxField(QString name, QString label, bool initialValue = false, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return box_; }

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QCheckBox *box_;
};
