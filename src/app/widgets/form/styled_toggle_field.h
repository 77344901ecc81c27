#pragma once

#include "app/widgets/form/field_label.h"
#include "app/widgets/form/form.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

// A row of equal segments with a rounded indicator over the selected one, which slides
// to a newly selected segment.
class SegmentedControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal indicatorPosition READ indicatorPosition WRITE setIndicatorPosition)

public:
    SegmentedControl(QStringList options, int optionWidth, int height, QWidget *parent = nullptr);

    void setOptions(QStringList options);
    const QStringList &options() const { return options_; }
    void setSelected(int index, bool animated);
    int selected() const { return selected_; }
    qreal indicatorPosition() const { return indicator_; }
    void setIndicatorPosition(qreal position);
    QRect segmentRect(int index) const;

Q_SIGNALS:
    void selectedByUser(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QStringList options_;
    int optionWidth_;
    int selected_ = 0;
    qreal indicator_ = 0;  // in segments, from the left
    QPointer<QPropertyAnimation> animation_;
};

struct StyledToggleFieldOptions {
    QString label;
    QStringList options;
    int initialValue = 0;
    int optionWidth = 100;
    int height = 32;
    std::function<void(int)> onChanged;
    Qt::Alignment labelAlignment = Qt::AlignLeft;
    QMargins insets = defaultFieldInsets();
};

// A labelled segmented choice; its value is the index of the selected segment.
class StyledToggleField : public QWidget, public FormField {
    Q_OBJECT

public:
    StyledToggleField(QString name, StyledToggleFieldOptions options, QWidget *parent = nullptr);

    SegmentedControl *control() const { return control_; }
    FieldLabel *label() const { return label_; }
    // New segment texts (callers pass them again on a language change).
    void setOptions(QStringList options) { control_->setOptions(std::move(options)); }

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}

private:
    StyledToggleFieldOptions options_;
    FieldLabel *label_;
    SegmentedControl *control_;
};
