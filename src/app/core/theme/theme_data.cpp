/*
 * Derives everything Qt needs to show a look from one set of tokens: palette, style sheet and base
 * font. fromTokens runs the two builders and stores their results beside the tokens, so the parts
 * of a ThemeData agree with each other. The palette serves what the style draws itself, and the
 * style sheet refines particular widgets on top of it. A colour used in both, such as the tooltip
 * background, has to be changed in both builders.
 */
#include "app/core/theme/theme_data.h"

namespace {

// Alpha is written as a fraction with three decimals: red 10, green 20, blue 30 at alpha 128
// becomes rgba(10,20,30,0.502).
QString css(const QColor &c)
{
    // rgba() keeps the alpha; QColor::name() would drop it.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

// Quotes the names without escaping, which suffices for the fixed default families; names from
// elsewhere need fontFamilyDeclaration.
QString fontFamilies()
{
    QStringList quoted;
    for (const QString &family : defaultFontFamilies()) quoted << QLatin1Char('"') + family + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

ThemeData ThemeData::fromTokens(ThemeTokens tokens)
{
    ThemeData data;
    // The tokens are moved in first, and the steps below read data.tokens_ because the parameter
    // is no longer usable.
    data.tokens_ = std::move(tokens);
    data.palette_ = buildThemePalette(data.tokens_);
    data.styleSheet_ = buildThemeStyleSheet(data.tokens_);
    // Starts from the 14 pixel default font; bodyMedium overrides size and weight only where it
    // sets them.
    data.font_ = data.tokens_.text.bodyMedium.toFont(defaultFont(14), defaultFontFamilies());
    return data;
}

QPalette buildThemePalette(const ThemeTokens &t)
{
    QPalette p;
    const QColor text = t.textColor;
    const QColor window = t.scaffoldBackground;
    const QColor button = t.dark ? t.card : t.dialogBackground;
    // Active and inactive windows get identical colours, so a window does not change its look when
    // it loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, t.dark ? t.dialogBackground : QColor(Qt::white));
        p.setColor(group, QPalette::AlternateBase, t.card);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, t.accent);
        p.setColor(group, QPalette::HighlightedText, t.onAccent);
        // Tooltip text is white in both looks, so the light look needs its ink grey here instead
        // of a light surface.
        p.setColor(group, QPalette::ToolTipBase, t.dark ? t.card : t.inkGrey);
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, t.neutralGrey);
        p.setColor(group, QPalette::Link, t.accent);
        p.setColor(group, QPalette::LinkVisited, t.accent);
        // The bevel shades follow from the button colour. The factors are percentages of its
        // brightness: a grey of 100 becomes 150 with lighter(150), and a grey of 130 becomes 100
        // with darker(130).
        p.setColor(group, QPalette::Light, button.lighter(150));
        p.setColor(group, QPalette::Midlight, button.lighter(125));
        p.setColor(group, QPalette::Mid, button.darker(130));
        p.setColor(group, QPalette::Dark, button.darker(160));
        p.setColor(group, QPalette::Shadow, t.shadow);
    }
    QColor disabledText = text;
    // Replaces the text colour's alpha, it does not multiply it.
    disabledText.setAlphaF(0.38);
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    // Reads back the Base colour set in the loop above, so it has to come after it.
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    // A disabled selection loses the accent and takes the divider colour, with the faded text on
    // top.
    p.setColor(QPalette::Disabled, QPalette::Highlight, t.divider);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, t.neutralGrey);
    return p;
}

// Appends one rule per selector to a single string. Colours go through css() so that translucent
// tokens keep their alpha.
QString buildThemeStyleSheet(const ThemeTokens &t)
{
    QString s;
    const auto rule = [&s](const QString &selector, const QString &body) {
        s += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    const QString px = QStringLiteral("px");

    // Matches every widget, and a family from a style sheet wins over one set with setFont. A
    // widget that needs another family must declare it in its own style sheet.
    rule(QStringLiteral("QWidget"),
         QStringLiteral("font-family: %1;").arg(fontFamilies()));
    rule(QStringLiteral("QToolTip"),
         QStringLiteral("color: white; background-color: %1; border: none; padding: 4px 8px;"
                        " border-radius: 4px;")
             .arg(css(t.dark ? t.card : t.inkGrey)));

    // Text fields: an underline in the divider colour, the accent when focused.
    rule(QStringLiteral("QLineEdit"),
         QStringLiteral("background: transparent; color: %1; border: none;"
                        " border-bottom: 1px solid %2; padding: 0px;"
                        " selection-background-color: %3; selection-color: %4;")
             .arg(css(t.textColor), css(t.fieldUnderline), css(t.accent), css(t.onAccent)));
    // Adds to the plain QLineEdit rule and overrides only the bottom border, which grows from 1 to
    // 2 pixels. With a radius of 4, %2%3 becomes 4px.
    rule(QStringLiteral("QLineEdit:focus"),
         QStringLiteral("border-bottom: 2px solid %1; border-top-left-radius: %2%3;"
                        " border-top-right-radius: %2%3;")
             .arg(css(t.fieldFocusedUnderline))
             .arg(t.fieldFocusedUnderlineRadius)
             .arg(px));

    // Scroll bars: thin handles without arrows.
    const int thick = t.scrollbarThickness;
    // The handles are the text colour at 30% opacity, 50% under the pointer, so they stand out
    // from the background in both looks.
    QColor handle = t.textColor;
    handle.setAlphaF(0.3);
    QColor handleHover = t.textColor;
    handleHover.setAlphaF(0.5);
    // Takes its width from the same token that VelumarkStyle reports as the scroll bar extent, so
    // style and style sheet agree.
    rule(QStringLiteral("QScrollBar:vertical"),
         QStringLiteral("background: transparent; width: %1px; margin: 0px; border: none;").arg(thick));
    rule(QStringLiteral("QScrollBar:horizontal"),
         QStringLiteral("background: transparent; height: %1px; margin: 0px; border: none;").arg(thick));
    // Half the thickness rounds the ends fully. The division is by integers: 8 gives 4, 7 gives 3.
    // The minimum of 24 pixels keeps the handle easy to grab in long documents.
    rule(QStringLiteral("QScrollBar::handle:vertical"),
         QStringLiteral("background: %1; min-height: 24px; border-radius: %2px;").arg(css(handle)).arg(thick / 2));
    rule(QStringLiteral("QScrollBar::handle:horizontal"),
         QStringLiteral("background: %1; min-width: 24px; border-radius: %2px;").arg(css(handle)).arg(thick / 2));
    rule(QStringLiteral("QScrollBar::handle:hover"), QStringLiteral("background: %1;").arg(css(handleHover)));
    // Zero-sized line buttons remove the arrows and leave their room to the handle.
    rule(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
         QStringLiteral("width: 0px; height: 0px; border: none; background: none;"));
    // Clears the groove on both sides of the handle, which would otherwise be filled by the style.
    rule(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"), QStringLiteral("background: none;"));

    // Check boxes: rounded indicator, accent when checked.
    rule(QStringLiteral("QCheckBox"), QStringLiteral("color: %1; spacing: 6px;").arg(css(t.textColor)));
    // The border is added outside the 16 pixels, so the indicator takes up 20 by 20.
    rule(QStringLiteral("QCheckBox::indicator"),
         QStringLiteral("width: 16px; height: 16px; border-radius: %1px; border: 2px solid %2;")
             .arg(t.checkboxRadius)
             .arg(css(t.neutralGrey)));
    // The border keeps its 2 pixels and only changes colour, so the box does not shift when it is
    // checked. One argument fills both places of %1.
    rule(QStringLiteral("QCheckBox::indicator:checked"),
         QStringLiteral("background-color: %1; border: 2px solid %1;"
                        " image: url(:/icons/checkbox_check.svg);")
             .arg(css(t.accent)));
    rule(QStringLiteral("QScrollArea"), QStringLiteral("border: none;"));
    return s;
}
