#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <gtest/gtest.h>

// Whether a label draws `literal` as it stands, markup shown and not applied: laid out
// on one line it is as wide as the literal text. Rendered as rich text, "<b>T</b>"
// would be one bold letter wide. (textFormat() and text() say nothing of what is drawn:
// text() is the raw text under any format.) A label that wraps its lines is measured
// through an unwrapped copy, which takes its text, format and font as they are.
inline void expectDrawnLiterally(const QLabel *label, const QString &literal)
{
    ASSERT_NE(label, nullptr);
    const int literalWidth = QFontMetrics(label->font()).horizontalAdvance(literal);
    int drawnWidth = label->sizeHint().width();
    if (label->wordWrap()) {
        QLabel unwrapped;
        unwrapped.setFont(label->font());
        unwrapped.setTextFormat(label->textFormat());
        unwrapped.setText(label->text());
        drawnWidth = unwrapped.sizeHint().width();
    }
    EXPECT_GE(drawnWidth, literalWidth) << label->objectName().toStdString() << " draws " << literal.toStdString()
                                        << " narrower than the text";
}

// The tooltip a user would see over `widget`: shown as a hover shows it, then its label
// (null when none shows).
inline QLabel *shownToolTip(QWidget *widget)
{
    QHelpEvent hover(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &hover);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
            return qobject_cast<QLabel *>(top);
    return nullptr;
}
