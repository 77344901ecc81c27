#pragma once

#include "app/widgets/form/field_label.h"
#include "app/widgets/form/form.h"

#include <QWidget>

// The nine named colours as round chips in a wrapping row, 12 px apart. The chip of the
// chosen name is filled and ringed in its colour.
class ColorChipRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int chipSize = 22;  // nine fit in a 300 px form on one row
    static constexpr int gap = 12;

    explicit ColorChipRow(QWidget *parent = nullptr);

    void setSelected(QString name);
    const QString &selected() const { return selected_; }
    // Where the chip of a name is drawn (empty for an unknown name).
    QRect chipRect(const QString &name) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosenByUser(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QRect chipRectAt(int index, int width) const;
    QString selected_;
};

// The choice of a notebook's colour, always named "style"; its value is the colour's
// name (empty while none is chosen).
class StyledColorField : public QWidget, public FormField {
    Q_OBJECT

public:
    explicit StyledColorField(QString initialValue = {}, QMargins insets = defaultFieldInsets(),
                              QWidget *parent = nullptr);

    ColorChipRow *chips() const { return chips_; }
    FieldLabel *label() const { return label_; }

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}

private:
    FieldLabel *label_;
    ColorChipRow *chips_;
};
