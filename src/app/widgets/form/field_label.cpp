/*
 * A label whose bold font and colour come from the application font and the theme tokens, applied
 * at construction and again on each theme or style change.
 */
#include "app/widgets/form/field_label.h"

#include "app/core/theme/theme_application.h"

#include <QApplication>
#include <QEvent>

FieldLabel::FieldLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setVisible(!text.isEmpty());
    applyLook();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { applyLook(); });
}

void FieldLabel::applyLook()
{
    QFont f = QApplication::font();
    f.setWeight(QFont::Bold);
    // Font and palette are set only when they differ, so a repeated call causes no needless change
    // events.
    if (f != font()) setFont(f);
    QPalette pal = palette();
    const QColor color = currentTokens().fieldLabel;
    if (pal.color(QPalette::WindowText) != color) {
        pal.setColor(QPalette::WindowText, color);
        setPalette(pal);
    }
}

void FieldLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::StyleChange) applyLook();
}
