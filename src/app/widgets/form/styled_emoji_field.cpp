/*
 * Shows the chosen emoji in a small button and lets the user replace it through a picker dialog.
 * The value lives in emoji_, and setFieldValue is the one place that writes it, keeping the cell's
 * text in step and turning an empty value into the default. A choice in the picker takes that same
 * path and then calls didChange, which a value set by code does not.
 */
#include "app/widgets/form/styled_emoji_field.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/emoji_picker.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The emoji at 16 px centred in a 24 px wide cell, with a rounded press highlight.
class EmojiCell : public QAbstractButton {
public:
    explicit EmojiCell(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the cell when the pointer enters or leaves; the underMouse test in
        // paintEvent depends on that.
        setAttribute(Qt::WA_Hover);
        // Reached by Tab, but a click leaves the keys where they were (the title being
        // typed), which is where they go back to when the picker closes.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? currentTokens().splash : currentTokens().hover);
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        p.setFont(emojiFont(16));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

StyledEmojiField::StyledEmojiField(QString initialValue, int pickerSize, QMargins insets, QWidget *parent)
    : QWidget(parent),
      FormField(QStringLiteral("emoji"), {}, initialValue.isEmpty() ? defaultEmoji() : std::move(initialValue)),
      pickerSize_(pickerSize), label_(new FieldLabel(VeluLocalizations().icon(), this)), cell_(new EmojiCell(this))
{
    onLanguageChange(this, [this] { label_->setText(VeluLocalizations().icon()); });
    setObjectName(name());
    label_->setObjectName(QStringLiteral("emojiLabel"));
    cell_->setObjectName(QStringLiteral("emojiCell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(insets);
    column->setSpacing(6);
    column->addWidget(label_);
    column->addWidget(cell_, 0, Qt::AlignLeft);
    column->addSpacing(6);  // below the cell, before the field's own gap
    // Fills emoji_ and the cell, which are still empty here. The initialiser list has already put
    // the default in place of an empty initial value.
    setFieldValue(this->initialValue());
    connect(cell_, &QAbstractButton::clicked, this, [this] { openPicker(); });
}

void StyledEmojiField::openPicker()
{
    // The callback may run after this field is gone, for example when its form closes first. The
    // guarded pointer is null by then, and the choice is dropped.
    QPointer<StyledEmojiField> self(this);
    auto *dialog = new EmojiPickerDialog(pickerSize_, [self](const QString &emoji) {
        if (!self) return;
        self->setFieldValue(emoji);
        self->didChange();
    });
    StyledDialog::show(dialog);
}

QVariant StyledEmojiField::fieldValue() const
{
    return emoji_;
}

void StyledEmojiField::setFieldValue(const QVariant &value)
{
    const QString text = value.toString();
    emoji_ = text.isEmpty() ? defaultEmoji() : text;
    cell_->setText(emoji_);
    cell_->update();
}
