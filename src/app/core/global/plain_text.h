#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip for text that may come from a user or the server. Qt shows a tooltip that
// looks like markup as rich text; such a text goes as plain text turned into HTML, so
// "<b>Travel</b>" shows as it was typed.
inline QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}
