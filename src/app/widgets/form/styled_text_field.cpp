/*
 * Builds the styled text input on top of FormTextField, and a password input on top of that. The
 * constructor rearranges the base's column into label, input row and error message, then applies
 * the options to the line edit. Unless the label is always shown, focus and text changes lead to
 * updateLabelPlacement, which moves the label's text between the label and the placeholder. The
 * password field adds a button inside the line edit that switches the echo mode. Both classes
 * watch the line edit through eventFilter, and each passes events on to its base.
 */
#include "app/widgets/form/styled_text_field.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Keeps an edit only when every formatter accepts the whole new text.
class FormatterValidator : public QValidator {
public:
    FormatterValidator(QList<InputFormatter> formatters, QObject *parent)
        : QValidator(parent), formatters_(std::move(formatters))
    {
    }

    // QLineEdit undoes an edit that is Invalid. Intermediate is never returned, because QLineEdit
    // holds back returnPressed until the input is Acceptable.
    State validate(QString &input, int &) const override
    {
        for (const InputFormatter &f : formatters_) {
            // The match must start at 0 and cover the whole text: for the pattern \d+, "12a"
            // matches 2 of 3 characters and is refused. Empty text is tested as well, so a field
            // can be cleared only if its patterns also accept nothing.
            const QRegularExpressionMatch m = f.allowed.match(input, 0, QRegularExpression::NormalMatch,
                                                              QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch() || m.capturedLength() != input.size()) return Invalid;
        }
        return Acceptable;
    }

private:
    QList<InputFormatter> formatters_;
};

Qt::InputMethodHints hintsFor(KeyboardType type)
{
    // Suggestions stay off on every field.
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText;
    switch (type) {
    case KeyboardType::text: break;
    case KeyboardType::number: hints |= Qt::ImhFormattedNumbersOnly; break;
    case KeyboardType::email: hints |= Qt::ImhEmailCharactersOnly; break;
    case KeyboardType::visiblePassword: hints |= Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase; break;
    }
    return hints;
}

}  // namespace

// The base takes its validator and initial value from options before options is moved into
// options_, since bases are initialised first.
StyledTextField::StyledTextField(QString name, StyledTextFieldOptions options, QWidget *parent)
    : FormTextField(std::move(name), options.validator, options.initialValue, parent), options_(std::move(options)),
      label_(new FieldLabel(options_.label, this)), row_(new QHBoxLayout)
{
    // Relies on the base constructor having installed a QVBoxLayout; with another kind of layout
    // the cast would give null.
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    // The check's message shows inside the gap below the field, so a failed validation
    // moves nothing (a dialog keeps its size); a gap too small for it grows instead.
    QMargins margins = options_.insets;
    const int messageHeight = errorLabel()->fontMetrics().height();
    // The room for the message is taken out of the bottom margin. With a margin of 24, a message
    // height of 16 and a spacing of 4, the margin becomes 4, and 4 + 16 + 4 is 24 again. The label
    // keeps its place while hidden, so the total is the same with and without a message.
    if (margins.bottom() >= messageHeight + column->spacing()) {
        errorLabel()->setFixedHeight(messageHeight);
        QSizePolicy keep = errorLabel()->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        errorLabel()->setSizePolicy(keep);
        margins.setBottom(margins.bottom() - messageHeight - column->spacing());
    }
    column->setContentsMargins(margins);
    // This takes the input out of the column without deleting it, so that it can share a row with
    // the suffix.
    column->removeWidget(lineEdit());
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(6);
    row_->addWidget(lineEdit(), 1);
    if (!options_.suffixText.isEmpty()) {
        suffix_ = new QLabel(options_.suffixText, this);
        suffix_->setObjectName(this->name() + QStringLiteral("Suffix"));
        suffix_->setTextFormat(Qt::PlainText);
        suffix_->setFont(currentTokens().text.bodyLarge.toFont(QApplication::font(), defaultFontFamilies()));
        row_->addWidget(suffix_);
    }
    if (options_.maxWidth) {
        lineEdit()->setMaximumWidth(*options_.maxWidth);
        // Takes up the width that the capped input cannot use, which keeps input and suffix
        // together at the start of the row.
        row_->addStretch(0);
    }
    // Both inserts go to index 0, so the label, inserted second, ends up above the row, and the
    // message stays below.
    column->insertLayout(0, row_);
    column->insertWidget(0, label_);
    label_->setObjectName(this->name() + QStringLiteral("Label"));

    lineEdit()->setPlaceholderText(options_.hint);
    lineEdit()->setInputMethodHints(hintsFor(options_.keyboardType));
    lineEdit()->setMinimumHeight(32);
    // setValidator does not take ownership; the line edit deletes the validator as its child.
    if (!options_.inputFormatters.isEmpty())
        lineEdit()->setValidator(new FormatterValidator(options_.inputFormatters, lineEdit()));
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (options_.onSubmitted) options_.onSubmitted(lineEdit()->text());
    });
    // A field that answers Enter itself: the dialog around it leaves Enter to it.
    lineEdit()->setProperty(submitsItselfProperty, bool(options_.onSubmitted));
    if (options_.floatingLabelBehavior != FloatingLabelBehavior::always) {
        lineEdit()->installEventFilter(this);
        connect(lineEdit(), &QLineEdit::textChanged, this, [this] { updateLabelPlacement(); });
        updateLabelPlacement();
    }
}

void StyledTextField::updateLabelPlacement()
{
    if (options_.floatingLabelBehavior == FloatingLabelBehavior::always || options_.label.isEmpty()) return;
    // With auto_, the label floats while the input has focus or holds text. Otherwise the
    // placeholder shows the label and the hint waits until it floats.
    const bool floats = options_.floatingLabelBehavior == FloatingLabelBehavior::auto_ &&
                        (lineEdit()->hasFocus() || !lineEdit()->text().isEmpty());
    // A label that does not float keeps its place, so the fields below do not jump.
    label_->setText(floats ? options_.label : QString());
    label_->setVisible(true);
    lineEdit()->setPlaceholderText(floats ? options_.hint : options_.label);
}

bool StyledTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateLabelPlacement();
    return FormTextField::eventFilter(watched, event);
}

void StyledTextField::showEvent(QShowEvent *event)
{
    FormTextField::showEvent(event);
    // A widget gets a show event each time it reappears; the flag keeps later ones from taking the
    // focus again.
    if (options_.autofocus && !focusedOnce_) {
        focusedOnce_ = true;
        // After the first frame, so that an opening dialog has taken its place.
        QTimer::singleShot(0, lineEdit(), [edit = lineEdit()] { edit->setFocus(Qt::OtherFocusReason); });
    }
}

StyledPasswordField::StyledPasswordField(StyledPasswordFieldOptions options, QWidget *parent)
    : StyledTextField(QStringLiteral("password"),
                      StyledTextFieldOptions{.label = options.label,
                                             .hint = options.hint,
                                             .initialValue = options.initialValue,
                                             .validator = options.validator,
                                             .keyboardType = KeyboardType::visiblePassword,
                                             .autofillHints = {QStringLiteral("password")},
                                             .onSubmitted = options.onSubmitted,
                                             .insets = options.insets},
                      parent),
      toggle_(new HoverIconButton(Glyphs::eye, {}, 16, std::nullopt, {}, lineEdit()))
{
    // The tooltip is translated text, so it has to be set again when the language changes.
    onLanguageChange(this, [this] { render(); });
    toggle_->setObjectName(QStringLiteral("passwordVisibility"));
    toggle_->setOnTap([this] {
        visible_ = !visible_;
        render();
    });
    toggle_->setCursor(Qt::PointingHandCursor);
    // Keeps typed text from running under the button, which lies on top of the input.
    lineEdit()->setTextMargins(0, 0, toggle_->width(), 0);
    // The base may have installed this same object already. Qt then moves the filter instead of
    // adding it twice, so each event still arrives once.
    lineEdit()->installEventFilter(this);
    render();
}

void StyledPasswordField::render()
{
    const VeluLocalizations l10n;
    // Echo mode, glyph and tooltip all derive from visible_; the glyph and the tooltip show what
    // the next tap will do.
    lineEdit()->setEchoMode(visible_ ? QLineEdit::Normal : QLineEdit::Password);
    toggle_->setGlyph(visible_ ? Glyphs::eyeOff : Glyphs::eye);
    toggle_->setTooltipText(visible_ ? l10n.hidePassword() : l10n.showPassword());
}

bool StyledPasswordField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const QRect r = lineEdit()->rect();
        // No layout manages the button, so it is placed by hand on resize and show. QRect::right()
        // is one less than the width, hence the 1: a 24 px button in a 200 px input goes to 199 -
        // 24 + 1 = 176 and ends flush with the edge.
        toggle_->move(r.right() - toggle_->width() + 1, (r.height() - toggle_->height()) / 2);
    }
    // Focus events must still reach the base, which switches the label on them.
    return StyledTextField::eventFilter(watched, event);
}
