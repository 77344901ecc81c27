/*
 * Adapts a QCheckBox to the form's field interface: the box itself holds the current value, and a
 * toggle by the user, on the box or on the free part of the row, reaches didChange through the
 * toggled signal.
 */
#include "app/widgets/form/styled_checkbox_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalBlocker>

StyledCheckboxField::StyledCheckboxField(QString name, QString label, bool initialValue, QWidget *parent)
    : QWidget(parent), FormField(std::move(name), {}, initialValue), box_(new QCheckBox(label, this))
{
    setObjectName(this->name());
    box_->setObjectName(this->name() + QStringLiteral("Box"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(box_);
    row->addStretch(1);
    setCursor(Qt::PointingHandCursor);
    connect(box_, &QCheckBox::toggled, this, [this] { didChange(); });
}

QVariant StyledCheckboxField::fieldValue() const
{
    return box_->isChecked();
}

void StyledCheckboxField::setFieldValue(const QVariant &value)
{
    // Without the blocker, a value set by the form would come back through toggled and be reported
    // as a change.
    const QSignalBlocker block(box_);
    box_->setChecked(value.toBool());
}

void StyledCheckboxField::mouseReleaseEvent(QMouseEvent *event)
{
    // The free part of the row toggles too, not only the box and its text.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) box_->toggle();
    QWidget::mouseReleaseEvent(event);
}
