#pragma once

#include "app/widgets/form/field_label.h"
#include "app/widgets/form/form.h"

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

struct StyledSliderFieldOptions {
    QString label;
    double initialValue = 0;
    double minimum = 0;
    double maximum = 1;
    int divisions = 1;
    std::function<void(double)> onChangeEnd;
    int width = 250;
    QMargins insets;
};

// A labelled slider that snaps to its divisions, with the minimum, the current value
// and the maximum written under it. The form value follows a drag; the change-end
// callback hears the final value once, when the drag ends.
class StyledSliderField : public QWidget, public FormField {
    Q_OBJECT

public:
    StyledSliderField(QString name, StyledSliderFieldOptions options, QWidget *parent = nullptr);

    QSlider *slider() const { return slider_; }
    QLabel *minimumLabel() const { return min_; }
    QLabel *valueLabel() const { return value_; }
    QLabel *maximumLabel() const { return max_; }
    FieldLabel *label() const { return label_; }

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

    // The number in the current locale's compact form ("87", "1.2K", "1.2万").
    static QString compactNumber(double value);

protected:
    void showError(const QString &) override {}

private:
    double valueAt(int step) const;
    int stepOf(double value) const;
    void renderNumbers();
    void applyPalette();

    StyledSliderFieldOptions options_;
    FieldLabel *label_;
    QSlider *slider_;
    QLabel *min_;
    QLabel *value_;
    QLabel *max_;
};
