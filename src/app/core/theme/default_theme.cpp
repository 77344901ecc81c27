/*
 * Defines the light and dark looks as plain values: a palette of named colours, a base text theme,
 * a full set of tokens for each look and a Markdown style sheet for each. A token builder starts
 * from an empty ThemeTokens, fills in the look's own values, calls setSharedComponents() for the
 * common ones and then sets what differs; lightTheme() and darkTheme() pass the result to
 * ThemeData::fromTokens(). The Markdown sheets do not read the tokens: they start from
 * baseTextTheme() and commonSheet(), so a change to a token's text style does not reach them.
 */
#include "app/core/theme/default_theme.h"

namespace {

// The palette of the looks.
const QColor mint = QColor::fromRgba(0xFF70C1B3u);
// The literals are 0xAARRGGBB. fromRgba() keeps the top byte as alpha, whereas the QColor(QRgb)
// constructor ignores it and would make the translucent colours opaque. fromRgba() is not
// constexpr, so do not ask for tokens from a static initialiser in another source file: these
// constants may not be set yet.
const QColor inkGrey = QColor::fromRgba(0xFF50514Fu);
const QColor darkSecondaryText = QColor::fromRgba(0xFFB5B5B5u);
const QColor darkTitle = QColor::fromRgba(0xFFBEC9C5u);
const QColor darkFabBackground = QColor::fromRgba(0xFF191C1Bu);
const QColor darkTopBar = QColor::fromRgba(0xFF303030u);
const QColor darkDialog = QColor::fromRgba(0xFF252526u);
const QColor lightDialog = QColor::fromRgba(0xFFFAFDFAu);
const QColor lightFabBackground = QColor::fromRgba(0xFFF1F9F7u);
const QColor lightFabForeground = QColor::fromRgba(0xFF2E6B60u);
const QColor lightChip = QColor::fromRgba(0x1F232F34u);  // 0xFF232F34 at 12 %
const QColor blockquoteText = QColor::fromRgba(0xFF6A737Du);
const QColor lightRule = QColor::fromRgba(0xFFEEEEEEu);
const QColor neutralGrey = QColor::fromRgba(0xFF9E9E9Eu);
// Grey and mint dark enough for text on the light surfaces (4.5:1 at least).
const QColor lightNeutralGrey = QColor::fromRgba(0xFF707070u);
const QColor deepMint = QColor::fromRgba(0xFF2C7A6Du);
// And mint light enough for text on the dark look's grey (the selected tree row).
const QColor paleMint = QColor::fromRgba(0xFF94D6CAu);
const QColor warningRed = QColor::fromRgba(0xFFBD130Fu);
const QColor captionRed = QColor::fromRgba(0xFFC42B1Cu);
const QColor white = QColor::fromRgba(0xFFFFFFFFu);
const QColor black = QColor::fromRgba(0xFF000000u);

// The base (platform default) colours of each brightness that the looks keep.
const QColor baseLightOnSurface = QColor::fromRgba(0xFF1C1B1Fu);
const QColor baseDarkOnSurface = QColor::fromRgba(0xFFE6E1E5u);
const QColor baseDarkBackground = QColor::fromRgba(0xFF1C1B1Fu);
const QColor baseLightCard = QColor::fromRgba(0xFFF3F5F4u);
const QColor baseDarkCard = QColor::fromRgba(0xFF2B2D2Cu);

// Replaces the alpha and does not multiply it: a colour already at 0.7 given 0.85 ends at 0.85.
// The argument is a copy, so the palette constant stays as it is.
QColor withAlpha(QColor c, qreal opacity)
{
    c.setAlphaF(opacity);
    return c;
}

// `over` laid on the opaque `under`.
QColor composite(const QColor &under, const QColor &over)
{
    // Each channel is mixed by the alpha of `over`. The alpha of `under` is not read, and the
    // result is opaque because fromRgbF() defaults to full alpha.
    const qreal a = over.alphaF();
    return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a),
                            over.greenF() * a + under.greenF() * (1 - a),
                            over.blueF() * a + under.blueF() * (1 - a));
}

// Sets just size, weight and colour; the family and line height keep their defaults until a caller
// adds them.
TextStyle role(qreal size, int weight, QColor color)
{
    TextStyle s;
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = color;
    return s;
}

// Fills in what the two Markdown sheets have in common. The paragraph style, the horizontal rule
// and the code block decoration are left to the callers, which set them afterwards.
MarkdownStyleSheet commonSheet(const TextTheme &base, bool dark, const QString &fontFamily)
{
    const TextStyle body = base.bodyMedium;
    MarkdownStyleSheet sheet;
    sheet.a = TextStyle{.color = mint};
    sheet.blockquote = TextStyle{.color = blockquoteText};
    sheet.blockquoteDecoration = BoxDecoration{.left = BorderSide{4, mint}};
    sheet.blockquotePadding = EdgeInsets{16, 0, 0, 8};
    // Copied from the body style, so code keeps its colour and weight while the size drops from 14
    // to 12.75. The background comes from the same function that supplies the base card colour, so
    // code matches the cards of its look.
    TextStyle code = body.withSize(12.75);
    code.backgroundColor = DefaultTheme::baseCardColor(dark);
    sheet.code = code;
    sheet.listBullet = body.withColor(mint);
    // The sizes step down 24, 22, 18 and 16; h4, h5 and h6 share one style and look alike.
    sheet.h1 = base.headlineSmall.withFamily(fontFamily);
    sheet.h2 = base.titleLarge.withFamily(fontFamily);
    sheet.h3 = base.titleMedium.withFamily(fontFamily);
    sheet.h4 = base.bodyLarge.withFamily(fontFamily);
    sheet.h5 = base.bodyLarge.withFamily(fontFamily);
    sheet.h6 = base.bodyLarge.withFamily(fontFamily);
    TextStyle checkbox = body.withColor(mint);
    checkbox.textBaseline = TextBaseline::ideographic;
    sheet.checkbox = checkbox;
    sheet.blockSpacing = 16;
    return sheet;
}

// What both looks share of the colours that are not the look's own.
void setSharedComponents(ThemeTokens &t)
{
    t.accentFill = deepMint;
    t.headlineShadow = neutralGrey;
    t.switchOn = mint;
    t.switchOff = neutralGrey;
    t.notebookCardInk = white;
    t.notebookCardShadow = QColor::fromRgba(0xFFA0A0A4u);
    t.createNotebookFill = QColor::fromRgba(0xFFDAE5E1u);
    // The fill's own colour at about half alpha (0x80 of 0xFF), so the page shows through on
    // hover.
    t.createNotebookHover = QColor::fromRgba(0x80DAE5E1u);
    t.createNotebookPressed = QColor::fromRgba(0x336E7976u);  // 0xFF6E7976 at 20 %
    t.createNotebookGlyph = white;
    t.captionClose = captionRed;
    t.captionClosePressed = withAlpha(captionRed, 0.9);
    t.captionCloseGlyph = white;
    t.captionCloseGlyphPressed = withAlpha(white, 0.7);
    t.roundClose = QColor::fromRgba(0xFFFF453Au);
    t.roundMinimize = QColor::fromRgba(0xFFFFD60Au);
    t.roundMaximize = QColor::fromRgba(0xFF30D158u);
    t.roundGlyph = QColor::fromRgba(0xCC000000u);
}

}  // namespace

TextTheme DefaultTheme::baseTextTheme(bool dark)
{
    // Every role gets this colour. Both token builders dereference the colour of bodyLarge, so
    // that role must keep one.
    const QColor on = dark ? baseDarkOnSurface : baseLightOnSurface;
    TextTheme t;
    // Material 3 sizes, with the medium title raised so the heading ladder
    // h1 > h2 > h3 > h4 shows in size, not only in weight.
    t.headlineSmall = role(24, 400, on);
    t.titleLarge = role(22, 400, on);
    t.titleMedium = role(18, 500, on);
    t.titleSmall = role(14, 500, on);
    t.bodyLarge = role(16, 400, on);
    t.bodyMedium = role(14, 400, on);
    t.bodySmall = role(12, 400, on);
    t.labelLarge = role(14, 500, on);
    t.labelMedium = role(12, 500, on);
    t.labelSmall = role(11, 500, on);
    return t;
}

QColor DefaultTheme::baseCardColor(bool dark)
{
    return dark ? baseDarkCard : baseLightCard;
}

// The order of assignments matters, because some tokens are read back from earlier ones:
// fieldUnderline from divider, appBarTitle and emptyDataText from text, wordCountText from
// iconColor. Moving a source below its reader would copy an unset value.
ThemeTokens DefaultTheme::lightTokens()
{
    ThemeTokens t;
    t.dark = false;
    t.accent = mint;
    t.onAccent = white;
    t.classicPrimary = white;
    t.splash = mint;
    t.background = white;
    t.scaffoldBackground = white;
    t.card = baseLightCard;
    t.dialogBackground = lightDialog;
    t.divider = QColor::fromRgba(0x1F000000u);
    t.hover = QColor::fromRgba(0x0F000000u);
    t.focus = mint;
    t.highlight = QColor::fromRgba(0x66BCBCBCu);
    t.indicator = mint;
    t.shadow = QColor::fromRgba(0x33000000u);
    t.textColor = baseLightOnSurface;
    t.secondaryText = inkGrey;
    t.neutralGrey = lightNeutralGrey;
    t.inkGrey = inkGrey;
    t.error = QColor::fromRgba(0xFFB3261Eu);

    t.text = baseTextTheme(false);

    t.appBarBackground = white;
    t.appBarForeground = black;
    t.appBarSurfaceTint = Qt::transparent;
    t.toolbarText = lightNeutralGrey;
    t.toolbarTextSize = 16;
    // Keeps the weight and colour of titleLarge and takes its size from 22 down to 20.
    t.appBarTitle = t.text.titleLarge.withSize(20);

    t.bottomBar = white;
    t.fabBackground = lightFabBackground;
    t.fabForeground = lightFabForeground;

    t.fieldUnderline = t.divider;
    t.fieldFocusedUnderline = mint;
    t.fieldFocusedUnderlineRadius = 4;
    t.fieldLabel = lightNeutralGrey;
    t.inputLabel = TextStyle{.color = lightNeutralGrey};

    t.snackBarBackground = deepMint;
    t.snackBarActionText = white;
    t.snackBarContentText = white;
    t.toggleHighlight = mint;
    t.chipBackground = lightChip;
    t.chipCheckMark = QColor::fromRgba(0xDE000000u);
    t.raisedButtonBackground = deepMint;
    t.raisedButtonForeground = white;

    t.iconColor = inkGrey;
    t.iconSize = 18;
    t.listTileRadius = 12;
    t.listTileIconColor = inkGrey;
    t.tooltipWaitMs = 500;
    t.scrollbarThickness = 5;
    t.checkboxRadius = 4;

    t.toastSuccess = deepMint;
    t.toastFail = QColor::fromRgba(0xFFBD130Fu);
    t.toastInfo = QColor::fromRgba(0xFF1D72AAu);
    t.toastText = white;
    t.dialogMask = QColor::fromRgba(0x75000000u);
    t.dialogMaskDark = withAlpha(black, 0.87);
    t.popupMenuMask = withAlpha(black, 0.54);
    t.loadingBox = deepMint;
    t.loadingForeground = white;
    t.contextMenuBackground = lightDialog;
    // Flattens the translucent chip onto white, so that nothing behind the popup shows through.
    // Red, for example: 0x23 is 35 and the alpha is 31/255, so 35 * 0.12 + 255 * 0.88 gives about
    // 228 (0xE4).
    t.popupChipBackground = composite(white, lightChip);
    t.popupChipGlyph = lightFabForeground;
    t.snackButtonBackground = lightFabBackground;
    t.snackButtonIcon = lightFabForeground;
    t.shimmerBase = QColor::fromRgba(0xFFE6E8EBu);
    // The base colour at lower alpha: over a light surface, less of it looks brighter. The dark
    // look does the reverse and raises the alpha of the highlight.
    t.shimmerHighlight = QColor::fromRgba(0x77E6E8EBu);
    t.wordCountText = withAlpha(t.iconColor, 0.85);
    t.mainScreenBackground = QColor::fromRgba(0xFFFAFBFDu);
    t.sideMenuGradientStart = lightFabBackground;
    t.sideMenuGradientEnd = QColor::fromRgba(0xFFDDDDDDu);
    // The near-black that fills the dark look's button serves as ink here, on a gradient that is
    // light at both ends.
    t.sideMenuEntryForeground = darkFabBackground;
    t.treeSelectedRow = lightFabBackground;
    t.emptyDataText = *t.text.bodyLarge.color;

    setSharedComponents(t);
    t.accentText = deepMint;
    t.danger = warningRed;
    t.dangerFill = warningRed;
    t.headlineInk = black;
    // Translucent black darkens the bar whatever its colour; the dark look lightens it with white
    // instead. In both looks the pressed tint is fainter than the hover one.
    t.captionHover = withAlpha(black, 0.0373);
    t.captionPressed = withAlpha(black, 0.0241);
    t.captionGlyph = withAlpha(black, 0.8956);
    t.captionGlyphPressed = withAlpha(black, 0.6063);
    return t;
}

ThemeTokens DefaultTheme::darkTokens()
{
    ThemeTokens t;
    t.dark = true;
    t.accent = mint;
    t.onAccent = white;
    // Read back below for toastSuccess and treeSelectedRow, so a change here alters those two as
    // well.
    t.classicPrimary = inkGrey;
    t.splash = mint;
    t.background = baseDarkBackground;
    t.scaffoldBackground = baseDarkBackground;
    t.card = baseDarkCard;
    t.dialogBackground = darkDialog;
    t.divider = QColor::fromRgba(0x1FFFFFFFu);
    t.hover = QColor::fromRgba(0x14FFFFFFu);
    t.focus = QColor::fromRgba(0x1FFFFFFFu);
    t.highlight = QColor::fromRgba(0x40CCCCCCu);
    t.indicator = mint;
    t.shadow = QColor::fromRgba(0x66000000u);
    t.textColor = baseDarkOnSurface;
    t.secondaryText = darkSecondaryText;
    t.neutralGrey = neutralGrey;
    t.inkGrey = inkGrey;
    t.error = QColor::fromRgba(0xFFF2B8B5u);

    // Kept apart from t.text, whose titleMedium loses its size and weight below. Styles derived
    // from `base` start from the complete roles.
    const TextTheme base = baseTextTheme(true);
    t.text = base;
    // The one text override of the dark look: a style with only a colour.
    t.text.titleMedium = TextStyle{.color = darkSecondaryText};

    t.appBarBackground = darkTopBar;
    t.appBarForeground = baseDarkOnSurface;
    t.appBarSurfaceTint = neutralGrey;
    t.toolbarText = neutralGrey;
    t.toolbarTextSize = 16;
    t.appBarTitle = base.titleLarge.withSize(20).withColor(darkTitle);

    t.bottomBar = inkGrey;
    t.fabBackground = darkFabBackground;
    t.fabForeground = darkTitle;

    t.fieldUnderline = t.divider;
    t.fieldFocusedUnderline = mint;
    t.fieldFocusedUnderlineRadius = 4;
    t.fieldLabel = neutralGrey;
    t.inputLabel = TextStyle{.color = neutralGrey};

    t.snackBarBackground = inkGrey;
    t.snackBarActionText = white;
    t.snackBarContentText = white;
    // Takes the translucent grey set above, where the light look uses mint.
    t.toggleHighlight = t.highlight;
    t.chipBackground = QColor::fromRgba(0x1FFFFFFFu);
    t.chipCheckMark = white;
    t.raisedButtonBackground = baseDarkCard;
    t.raisedButtonForeground = mint;

    t.iconColor = withAlpha(darkTitle, 0.7);
    t.iconSize = 18;
    t.listTileRadius = 12;
    t.listTileIconColor = QColor::fromRgba(0xFFCAC4D0u);
    t.tooltipWaitMs = 500;
    t.scrollbarThickness = 5;
    t.checkboxRadius = 4;

    t.toastSuccess = t.classicPrimary;
    t.toastFail = QColor::fromRgba(0xFFBD130Fu);
    t.toastInfo = QColor::fromRgba(0xFF1D72AAu);
    t.toastText = white;
    t.dialogMask = QColor::fromRgba(0x75000000u);
    t.dialogMaskDark = withAlpha(black, 0.87);
    t.popupMenuMask = withAlpha(black, 0.54);
    t.loadingBox = black;
    t.loadingForeground = darkTitle;
    t.contextMenuBackground = darkFabBackground;
    t.popupChipBackground = baseDarkCard;
    t.popupChipGlyph = darkTitle;
    t.snackButtonBackground = inkGrey;
    t.snackButtonIcon = white;
    // Same colour for both, at alpha 0x80 (50 %) and 0xB3 (70 %): over a dark surface, more of a
    // pale colour looks brighter.
    t.shimmerBase = QColor::fromRgba(0x80E6E8EBu);
    t.shimmerHighlight = QColor::fromRgba(0xB3E6E8EBu);
    t.wordCountText = withAlpha(neutralGrey, 0.9);
    t.mainScreenBackground = darkDialog;
    t.sideMenuGradientStart = darkTopBar;
    t.sideMenuGradientEnd = inkGrey;
    t.sideMenuEntryForeground = white;
    t.treeSelectedRow = t.classicPrimary;
    t.emptyDataText = *t.text.bodyLarge.color;

    // Must run before the lines below. It writes the light values of createNotebookFill,
    // createNotebookHover and createNotebookPressed, and a later call would undo the dark ones.
    setSharedComponents(t);
    // The create card of the notebook list: the light look's pale mint would glare on
    // the dark page; a dark surface with the same white glyph instead.
    t.createNotebookFill = inkGrey;
    t.createNotebookHover = QColor::fromRgba(0x14FFFFFFu);
    t.createNotebookPressed = QColor::fromRgba(0x33000000u);
    t.accentText = paleMint;
    t.danger = QColor::fromRgba(0xFFF28B82u);
    // The dark look's light red is for text on its dark surfaces; under white text a
    // deeper one.
    t.dangerFill = QColor::fromRgba(0xFFB3261Eu);
    t.headlineInk = white;
    t.captionHover = withAlpha(white, 0.0605);
    t.captionPressed = withAlpha(white, 0.0419);
    t.captionGlyph = white;
    t.captionGlyphPressed = withAlpha(white, 0.786);
    return t;
}

ThemeData DefaultTheme::lightTheme() const
{
    // The tokens are built afresh on each call; nothing is cached here.
    return ThemeData::fromTokens(lightTokens());
}

ThemeData DefaultTheme::darkTheme() const
{
    return ThemeData::fromTokens(darkTokens());
}

MarkdownStyleSheet DefaultTheme::lightMarkdownStyleSheet(const QString &fontFamily) const
{
    const TextTheme base = baseTextTheme(false);
    MarkdownStyleSheet sheet = commonSheet(base, false, fontFamily);
    // A fresh style: nothing of the base body text but these four.
    sheet.p = TextStyle{.color = inkGrey, .fontSize = 15, .height = 1.8, .fontFamily = fontFamily};
    sheet.horizontalRuleDecoration = BoxDecoration{.top = BorderSide{2, lightRule}};
    sheet.codeblockDecoration = BoxDecoration{.borderRadius = 8};
    sheet.tableBody = base.bodyMedium;
    return sheet;
}

MarkdownStyleSheet DefaultTheme::darkMarkdownStyleSheet(const QString &fontFamily) const
{
    // Taken from the base theme and not from darkTokens().text, where titleMedium has just a
    // colour: h3 would lose its size of 18 and its weight of 500.
    const TextTheme base = baseTextTheme(true);
    MarkdownStyleSheet sheet = commonSheet(base, true, fontFamily);
    // Starts from the body style and so keeps its weight of 400, while the light sheet's paragraph
    // leaves the weight unset. Size, line height and family are the same in both.
    TextStyle p = base.bodyMedium.withSize(15).withColor(darkSecondaryText).withFamily(fontFamily);
    p.height = 1.8;
    sheet.p = p;
    // The grey of the quote text doubles as the rule colour, since the light look's near-white
    // rule would stand out strongly on a dark page.
    sheet.horizontalRuleDecoration = BoxDecoration{.top = BorderSide{2, blockquoteText}};
    sheet.codeblockDecoration = BoxDecoration{.borderRadius = 2};
    sheet.tableCellsDecoration = BoxDecoration{};
    return sheet;
}
