/*
 * Turns a markdown style sheet into the CSS text for Qt's rich text. Small helpers write colours,
 * lengths and families, mdTextRules() collects the rules of one text style, and mdAdd() appends
 * them under a selector. The order of the rules matters in places, as later ones refine or
 * override earlier ones. The quote bar's measures come from markdownQuoteBar(), so that the indent
 * written here and the bar drawn by the view agree.
 */
#include "app/features/markdown_render/markdown_css.h"

#include "app/features/markdown_render/velumark_extension_set.h"

#include <QStringList>

namespace {

// Opaque colours become #rrggbb. Others carry their alpha on the scale of 0 to 255, not 0 to 1 as
// on the web: half transparent black is rgba(0, 0, 0, 128).
QString mdCssColor(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Writes up to six significant digits without trailing zeros, and with a point in every locale: 8
// gives "8px", 4.5 gives "4.5px".
QString mdPx(qreal value)
{
    return QString::number(value, 'g', 6) + QStringLiteral("px");
}

// Puts the style's own family first and the fallbacks after it, as in 'Inter', 'Noto Sans'.
QString mdFamilies(const std::optional<QString> &family, const QStringList &fallback)
{
    QStringList names;
    // "system" is the profile's word for "no family of my own".
    if (family && !family->isEmpty() && *family != QLatin1String("system"))
        names << *family;
    names << fallback;
    // The quotes keep names with spaces whole. A quote within a name is removed, since it would
    // end the name early.
    for (QString &n : names)
        n = QLatin1Char('\'') + QString(n).remove(QLatin1Char('\'')) + QLatin1Char('\'');
    return names.join(QStringLiteral(", "));
}

// Writes only the fields that are set, so the others are inherited from the enclosing element. No
// style gives no rules, even when there are fallback families. Inline styles pass no fallbacks, so
// they keep the surrounding font unless they name one.
QStringList mdTextRules(const std::optional<TextStyle> &style, const QStringList &fallbackFamilies)
{
    QStringList rules;
    if (!style)
        return rules;
    if (style->color)
        rules << QStringLiteral("color: ") + mdCssColor(*style->color);
    if (style->backgroundColor)
        rules << QStringLiteral("background-color: ") + mdCssColor(*style->backgroundColor);
    if (style->fontSize)
        rules << QStringLiteral("font-size: ") + mdPx(*style->fontSize);
    if (style->fontWeight)
        rules << QStringLiteral("font-weight: %1").arg(*style->fontWeight);
    // The height is a multiple of the font size: 1.5 becomes 150%.
    if (style->height)
        rules << QStringLiteral("line-height: %1%").arg(qRound(*style->height * 100));
    if (style->fontFamily || !fallbackFamilies.isEmpty())
        rules << QStringLiteral("font-family: ") + mdFamilies(style->fontFamily, fallbackFamilies);
    return rules;
}

// Leaves out the selector altogether when it has no rules.
void mdAdd(QString &css, const QString &selector, const QStringList &rules)
{
    if (!rules.isEmpty())
        css += selector + QStringLiteral(" { ") + rules.join(QStringLiteral("; ")) + QStringLiteral(" }\n");
}

}  // namespace

QString markdownCss(const MarkdownStyleSheet &sheet, const QColor &tableRule)
{
    const QStringList text = defaultFontFamilies();
    const QStringList mono{QStringLiteral("Noto Sans Mono"), QStringLiteral("DejaVu Sans Mono"),
                           QStringLiteral("Noto Sans CJK SC")};
    const qreal spacing = sheet.blockSpacing.value_or(8);
    QString css;

    QStringList body = mdTextRules(sheet.p, text);
    // Without a paragraph style there are no rules at all, so the default families are named here
    // for everything that inherits from the body.
    if (body.isEmpty())
        body << QStringLiteral("font-family: ") + mdFamilies(std::nullopt, text);
    mdAdd(css, QStringLiteral("body"), body);
    // The space is only below a block, so two neighbours are one spacing apart and not two.
    mdAdd(css, QStringLiteral("p, ul, ol, table.grid, table.gridparts, table.codeblock"),
        {QStringLiteral("margin-top: 0px"), QStringLiteral("margin-bottom: ") + mdPx(spacing)});
    mdAdd(css, QStringLiteral("li"), {QStringLiteral("margin-bottom: 2px")});
    const char *headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
    // Has to keep the same order as the tag names, as one index serves both.
    const std::optional<TextStyle> *headingStyles[] = {&sheet.h1, &sheet.h2, &sheet.h3,
                                                       &sheet.h4, &sheet.h5, &sheet.h6};
    for (int i = 0; i < 6; ++i) {
        QStringList rules = mdTextRules(*headingStyles[i], text);
        // A heading splits the spacing, with a default of 8 giving 4 px above and 4 px below.
        rules << QStringLiteral("margin-top: ") + mdPx(spacing / 2) << QStringLiteral("margin-bottom: ") + mdPx(spacing / 2);
        mdAdd(css, QLatin1String(headings[i]), rules);
    }
    // The added rule means that links are written, without an underline, even when the sheet has
    // no link style.
    mdAdd(css, QStringLiteral("a"),
        mdTextRules(sheet.a, {}) << QStringLiteral("text-decoration: none"));
    mdAdd(css, QStringLiteral("em"), mdTextRules(sheet.em, {}));
    mdAdd(css, QStringLiteral("strong"), mdTextRules(sheet.strong, {}));
    mdAdd(css, QStringLiteral("s"), {QStringLiteral("text-decoration: line-through")});

    // Code: spans and blocks share the code style; a block's fill is the span's.
    mdAdd(css, QStringLiteral("code"), mdTextRules(sheet.code, mono));
    QStringList block;
    if (sheet.code && sheet.code->backgroundColor)
        block << QStringLiteral("background-color: ") + mdCssColor(*sheet.code->backgroundColor);
    // This assignment replaces the whole list, dropping the span's fill, so it has to come before
    // the padding is added.
    if (sheet.codeblockDecoration && sheet.codeblockDecoration->color)
        block = {QStringLiteral("background-color: ") + mdCssColor(*sheet.codeblockDecoration->color)};
    const EdgeInsets inset = CodePaddingBuilder::getPadding();
    block << QStringLiteral("padding-left: ") + mdPx(inset.left) << QStringLiteral("padding-top: ") + mdPx(inset.top)
          << QStringLiteral("padding-right: ") + mdPx(inset.right)
          << QStringLiteral("padding-bottom: ") + mdPx(inset.bottom);
    mdAdd(css, QStringLiteral("td.codeblock"), block);
    // The cell's padding alone sets the space around the code.
    mdAdd(css, QStringLiteral("pre"), {QStringLiteral("margin: 0px")});

    // Block quotes: each level indents its blocks past the bar the view draws at its
    // left (the decoration's left side), then the padding; below, the spacing of other
    // blocks (Qt takes the larger of a block's margin and its quote's, so a quote cut
    // between its blocks looks whole).
    const MarkdownQuoteBar bar = markdownQuoteBar(sheet);
    // Only the right side is used from here, as the left one is already part of bar.indent. The
    // default has to match the one in markdownQuoteBar().
    const EdgeInsets padding = sheet.blockquotePadding.value_or(EdgeInsets{8, 0, 0, 0});
    mdAdd(css, QStringLiteral("blockquote"),
        mdTextRules(sheet.blockquote, {}) << QStringLiteral("margin-left: ") + mdPx(bar.indent)
                                          << QStringLiteral("margin-right: ") + mdPx(padding.right)
                                          << QStringLiteral("margin-top: 0px")
                                          << QStringLiteral("margin-bottom: ") + mdPx(spacing));

    // Tables: thin rules between the cells.
    QColor rule = tableRule;
    // A cell colour in the sheet wins over the colour passed in.
    if (sheet.tableCellsDecoration && sheet.tableCellsDecoration->color)
        rule = *sheet.tableCellsDecoration->color;
    mdAdd(css, QStringLiteral("table.grid"),
        {QStringLiteral("border-collapse: collapse"), QStringLiteral("border-style: solid"),
         QStringLiteral("border-width: 1px"), QStringLiteral("border-color: ") + mdCssColor(rule)});
    mdAdd(css, QStringLiteral("table.grid td, table.gridparts td"), mdTextRules(sheet.tableBody, {}));
    // The weight comes after the style's own rules, so headers are bold whatever weight the style
    // sets.
    mdAdd(css, QStringLiteral("table.grid th, table.gridparts th"),
        mdTextRules(sheet.tableHead, {}) << QStringLiteral("font-weight: 700"));
    // A table written as several (a row too long for one) has no rules of its own: each
    // cell has its own, and a row cut across tables leaves out those at the cuts, so the
    // parts meet as one row. Its last part's cells are 1 px shorter below (measured: Qt
    // gives a table's first row with no rule above that pixel more).
    mdAdd(css, QStringLiteral("table.gridparts"),
        {QStringLiteral("border-collapse: collapse"), QStringLiteral("border-width: 0px")});
    mdAdd(css, QStringLiteral("table.gridparts td, table.gridparts th"),
        {QStringLiteral("border-style: solid"), QStringLiteral("border-width: 1px"),
         QStringLiteral("border-color: ") + mdCssColor(rule)});
    // Border styles are listed as top, right, bottom, left. A row cut into three parts uses
    // cutbelow for the first, cutboth for the middle and cutabove for the last. These rules have
    // to override the full border set just before, which they do by naming a second class.
    mdAdd(css, QStringLiteral("table.gridparts td.cutbelow, table.gridparts th.cutbelow"),
        {QStringLiteral("border-style: solid solid none solid"), QStringLiteral("padding-bottom: 0px")});
    mdAdd(css, QStringLiteral("table.gridparts td.cutboth, table.gridparts th.cutboth"),
        {QStringLiteral("border-style: none solid none solid"), QStringLiteral("padding-top: 0px"),
         QStringLiteral("padding-bottom: 0px")});
    mdAdd(css, QStringLiteral("table.gridparts td.cutabove, table.gridparts th.cutabove"),
        {QStringLiteral("border-style: none solid solid solid"), QStringLiteral("padding-top: 0px"),
         QStringLiteral("padding-bottom: 5px")});
    // The rule is drawn as a filled strip: the top side's colour is the fill and its width the
    // height. Without a top side nothing is written for it.
    if (sheet.horizontalRuleDecoration && sheet.horizontalRuleDecoration->top)
        mdAdd(css, QStringLiteral("hr"),
            {QStringLiteral("background-color: ") + mdCssColor(sheet.horizontalRuleDecoration->top->color),
             QStringLiteral("height: ") + mdPx(sheet.horizontalRuleDecoration->top->width)});
    return css;
}

// Gives the bar's width and colour, and how far each quote level moves its text. A bar of 4 px and
// a left padding of 8 px make an indent of 12.
MarkdownQuoteBar markdownQuoteBar(const MarkdownStyleSheet &sheet)
{
    MarkdownQuoteBar bar;
    if (sheet.blockquoteDecoration && sheet.blockquoteDecoration->left) {
        bar.width = sheet.blockquoteDecoration->left->width;
        bar.color = sheet.blockquoteDecoration->left->color;
    }
    // With neither a bar nor a left padding the indent is still 1 px, so it is never zero.
    bar.indent = qMax<qreal>(1, bar.width + sheet.blockquotePadding.value_or(EdgeInsets{8, 0, 0, 0}).left);
    return bar;
}
