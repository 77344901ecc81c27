/*
 * Combines partly set text styles and turns them into Qt fonts or style sheet text. The with...
 * methods and merge work on copies, so a shared base style is never altered. toFont is where a
 * stored font key becomes a real family name, through FontRegistry.
 */
#include "app/core/theme/text_style.h"

#include "app/core/theme/font_registry.h"

// An unset property in `other` cannot clear one that is set here: merging {size 14, weight 400}
// with {weight 700} gives size 14, weight 700.
TextStyle TextStyle::merge(const TextStyle &other) const
{
    TextStyle out = *this;
    if (other.color) out.color = other.color;
    if (other.fontSize) out.fontSize = other.fontSize;
    if (other.fontWeight) out.fontWeight = other.fontWeight;
    if (other.height) out.height = other.height;
    if (other.fontFamily) out.fontFamily = other.fontFamily;
    if (other.backgroundColor) out.backgroundColor = other.backgroundColor;
    if (other.textBaseline) out.textBaseline = other.textBaseline;
    return out;
}

TextStyle TextStyle::withColor(QColor c) const
{
    TextStyle out = *this;
    out.color = c;
    return out;
}

TextStyle TextStyle::withSize(qreal px) const
{
    TextStyle out = *this;
    out.fontSize = px;
    return out;
}

TextStyle TextStyle::withWeight(int weight) const
{
    TextStyle out = *this;
    out.fontWeight = weight;
    return out;
}

TextStyle TextStyle::withFamily(QString family) const
{
    TextStyle out = *this;
    out.fontFamily = std::move(family);
    return out;
}

// Colours, line height and baseline have no place in the resulting QFont, so a caller that needs
// them must read them from the style.
QFont TextStyle::toFont(const QFont &base, const QStringList &fallbackFamilies) const
{
    QFont font = base;
    QStringList families;
    // A stored font key draws in the family its font file was registered under.
    if (fontFamily && !fontFamily->isEmpty()) families << FontRegistry::family(*fontFamily);
    families << fallbackFamilies;
    // With neither an own family nor fallbacks, the families of `base` stay.
    if (!families.isEmpty()) font.setFamilies(families);
    // A pixel size must be positive, hence the floor of 1: 13.6 becomes 14 and 0.3 becomes 1.
    if (fontSize) font.setPixelSize(qMax(1, qRound(*fontSize)));
    if (fontWeight) font.setWeight(static_cast<QFont::Weight>(*fontWeight));
    return font;
}

QString fontFamilyDeclaration(const QStringList &families)
{
    QStringList quoted;
    for (const QString &family : families) {
        QString name;
        for (const QChar c : family) {
            // Control characters are dropped because a line break inside a quoted name would break
            // the declaration.
            if (c.category() == QChar::Other_Control)
                continue;
            // The backslash goes in before the character itself, so A"B is written as "A\"B" and
            // the quote does not end the name early.
            if (c == u'"' || c == u'\\')
                name += u'\\';
            name += c;
        }
        if (!name.isEmpty())
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
    }
    // When no usable name is left the result is empty, not a declaration without a value.
    return quoted.isEmpty() ? QString() : QStringLiteral("font-family: %1;").arg(quoted.join(QStringLiteral(", ")));
}

QStringList defaultFontFamilies()
{
    return {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")};
}

QFont defaultFont(int pixelSize)
{
    QFont font;
    font.setFamilies(defaultFontFamilies());
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
