/*
 * A form field made of a line edit with an error line below it. Typing reaches the form through
 * didChange, values from the form go in through setFieldValue, and the error line takes room only
 * while it has a message.
 */
#include "app/widgets/form/form_text_field.h"

#include "app/core/theme/theme_application.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

FormTextField::FormTextField(QString name, Validator validator, QString initialValue, QWidget *parent)
    : QWidget(parent), FormField(std::move(name), std::move(validator), std::move(initialValue)),
      edit_(new QLineEdit(this)), error_(new QLabel(this))
{
    // The parameter was moved from in the initialiser list, so the name is read through the
    // accessor.
    setObjectName(this->name());
    edit_->setObjectName(this->name() + QStringLiteral("Input"));
    error_->setObjectName(this->name() + QStringLiteral("Error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setVisible(false);
    QFont small = error_->font();
    small.setPixelSize(12);
    error_->setFont(small);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(edit_);
    layout->addWidget(error_);
    // textEdited fires for user edits but not for setText, so values the form puts in are not
    // reported back.
    connect(edit_, &QLineEdit::textEdited, this, [this] { didChange(); });
    applyColors();
}

QVariant FormTextField::fieldValue() const
{
    return edit_->text();
}

void FormTextField::setFieldValue(const QVariant &value)
{
    // Also silences textChanged for other listeners of the line edit.
    const QSignalBlocker block(edit_);
    edit_->setText(value.toString());
}

void FormTextField::showError(const QString &message)
{
    error_->setText(message);
    error_->setVisible(!message.isEmpty());
}

void FormTextField::applyColors()
{
    QPalette pal = error_->palette();
    pal.setColor(QPalette::WindowText, currentTokens().error);
    error_->setPalette(pal);
}

void FormTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColors();
    QWidget::changeEvent(event);
}
