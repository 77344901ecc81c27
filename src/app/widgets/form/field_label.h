#pragma once

#include <QLabel>
#include <QMargins>

// The gap a styled field leaves below itself unless its caller passes other insets.
inline constexpr int styledFieldGap = 36;
inline QMargins defaultFieldInsets() { return {0, 0, 0, styledFieldGap}; }

// The bold label that floats above a styled field, in the theme's field-label colour.
class FieldLabel : public QLabel {
    Q_OBJECT

public:
    explicit FieldLabel(const QString &text = {}, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *) override;

private:
    void applyLook();
};
