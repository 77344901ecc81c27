#pragma once

#include "app/widgets/form/field_label.h"
#include "app/widgets/form/form.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;

// The sliding switch of a switch field: a rounded track with a round thumb that slides
// between its two ends, and the text of the current position beside the thumb.
class SwitchControl : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal thumbPosition READ thumbPosition WRITE setThumbPosition)

public:
    SwitchControl(int width, int height, int spacing, QColor onColor, QColor offColor, QWidget *parent = nullptr);

    void setTexts(QString onText, QString offText);
    // Moves the thumb to the position's end, sliding unless `animated` is false.
    void setOn(bool on, bool animated);
    bool isOn() const { return on_; }
    qreal thumbPosition() const { return thumb_; }
    void setThumbPosition(qreal position);
    // The thumb's colour now, and its rectangle.
    QColor thumbColor() const { return on_ ? onColor_ : offColor_; }
    QRectF thumbRect() const;

Q_SIGNALS:
    void toggledByUser(bool on);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    static constexpr int padding = 6;
    static constexpr int thumbSize = 20;
    qreal travel() const;

    int spacing_;
    QColor onColor_;
    QColor offColor_;
    QString onText_;
    QString offText_;
    bool on_ = false;
    qreal thumb_ = 0;  // 0 at the off end, 1 at the on end
    QPointer<QPropertyAnimation> animation_;
    std::optional<qreal> pressX_;
    bool dragged_ = false;
};

struct StyledSwitchFieldOptions {
    QString label;
    bool initialValue = false;
    std::function<void(bool)> onChanged;
    QString onText;
    QString offText;
    int width = 56;
    int spacing = 8;
    std::optional<QColor> onColor;   // default: the look's switchOn
    std::optional<QColor> offColor;  // default: the look's switchOff
    int height = 24;
    QMargins insets = defaultFieldInsets();
};

// A labelled two-position switch; its value is the bool of the position.
class StyledSwitchField : public QWidget, public FormField {
    Q_OBJECT

public:
    StyledSwitchField(QString name, StyledSwitchFieldOptions options, QWidget *parent = nullptr);

    SwitchControl *control() const { return switch_; }
    FieldLabel *label() const { return label_; }
    // Sets the texts of both positions (callers pass them again on a language change).
    void setTexts(QString onText, QString offText);

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}

private:
    StyledSwitchFieldOptions options_;
    FieldLabel *label_;
    SwitchControl *switch_;
};
