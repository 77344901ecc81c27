#pragma once

#include "app/widgets/form/field_label.h"
#include "app/widgets/form/form_text_field.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <optional>

class HoverIconButton;
class QHBoxLayout;

// What the platform's input method is told to offer.
enum class KeyboardType { text, number, email, visiblePassword };

// When the label sits above the input: always, only while the field has focus or text
// (otherwise the label is shown inside as the placeholder), or never (the label is
// only ever the placeholder of an empty field).
enum class FloatingLabelBehavior { always, auto_, never };

// A filter applied while typing: an edit is kept only when the whole new text matches.
struct InputFormatter {
    QRegularExpression allowed;
    static InputFormatter digitsOnly() { return {QRegularExpression(QStringLiteral("\\d*"))}; }
};

struct StyledTextFieldOptions {
    QString label;
    QString hint;
    QString initialValue;
    Validator validator;
    bool autofocus = false;
    KeyboardType keyboardType = KeyboardType::text;
    QString suffixText;
    QList<InputFormatter> inputFormatters;
    QStringList autofillHints;
    std::function<void(const QString &)> onSubmitted;
    std::optional<int> maxWidth;
    FloatingLabelBehavior floatingLabelBehavior = FloatingLabelBehavior::always;
    QMargins insets = defaultFieldInsets();
};

// The property a field's line edit carries when Enter in it has an action of its own.
inline constexpr const char *submitsItselfProperty = "velumarkSubmitsItself";

// A one-line text field with a bold label above it, an underline and no fill. Its check
// runs only when the form validates.
class StyledTextField : public FormTextField {
    Q_OBJECT

public:
    StyledTextField(QString name, StyledTextFieldOptions options = {}, QWidget *parent = nullptr);

    FieldLabel *label() const { return label_; }
    QLabel *suffix() const { return suffix_; }
    const StyledTextFieldOptions &options() const { return options_; }
    QStringList autofillHints() const { return options_.autofillHints; }

protected:
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QHBoxLayout *inputRow() const { return row_; }

private:
    void updateLabelPlacement();
    StyledTextFieldOptions options_;
    FieldLabel *label_;
    QLabel *suffix_ = nullptr;
    QHBoxLayout *row_;
    bool focusedOnce_ = false;
};

struct StyledPasswordFieldOptions {
    QString label;
    QString hint;
    QString initialValue;
    Validator validator;
    std::function<void(const QString &)> onSubmitted;
    QMargins insets = defaultFieldInsets();
};

// The secret field, always named "password": obscured until its eye button shows it.
class StyledPasswordField : public StyledTextField {
    Q_OBJECT

public:
    explicit StyledPasswordField(StyledPasswordFieldOptions options = {}, QWidget *parent = nullptr);

    bool isTextVisible() const { return visible_; }
    HoverIconButton *visibilityButton() const { return toggle_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    HoverIconButton *toggle_;
    bool visible_ = false;
};
