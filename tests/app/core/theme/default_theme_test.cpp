/*
 * Checks the light and dark looks as plain values, then their effect on the running application. A
 * theme is built from tokens, and its palette and style sheet are expected to agree with those
 * tokens; Markdown sheets are built separately from the base text roles and a font family. The
 * early tests only compare values, while the last two apply a look to the whole process, where it
 * stays until another is applied.
 */
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"

#include <QApplication>
#include <QFontInfo>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Written with alpha first: FF is opaque, then 70 C1 B3, which is 112, 193, 179.
const QColor mint = QColor::fromRgba(0xFF70C1B3u);

TEST(DefaultTheme, TwoCallsGiveEqualIndependentValues)
{
    const DefaultTheme theme;
    for (bool dark : {false, true}) {
        ThemeData first = dark ? theme.darkTheme() : theme.lightTheme();
        const ThemeData second = dark ? theme.darkTheme() : theme.lightTheme();
        EXPECT_EQ(first, second);
        EXPECT_EQ(first.styleSheet(), second.styleSheet());
        EXPECT_EQ(first.palette(), second.palette());

        // Changing one never changes the other: values, not shared state.
        ThemeTokens changed = first.tokens();
        // Works on a copy of the tokens; a new theme has to be built from them for the change to
        // count.
        changed.accent = Qt::red;
        first = ThemeData::fromTokens(changed);
        EXPECT_NE(first, second);
        // The second theme keeps its accent, so the two do not share tokens.
        EXPECT_EQ(second.tokens().accent, mint);

        MarkdownStyleSheet a = dark ? theme.darkMarkdownStyleSheet("Serif") : theme.lightMarkdownStyleSheet("Serif");
        const MarkdownStyleSheet b = dark ? theme.darkMarkdownStyleSheet("Serif") : theme.lightMarkdownStyleSheet("Serif");
        EXPECT_EQ(a, b);
        a.p->color = Qt::red;
        EXPECT_NE(a, b);
        // Proves that the copy is deep: repainting the paragraph style of one sheet leaves the
        // other's as it was.
        EXPECT_NE(b.p->color, QColor(Qt::red));
    }
}

TEST(DefaultTheme, LooksSetThePartsColours)
{
    const DefaultTheme theme;
    const ThemeTokens light = theme.lightTheme().tokens();
    const ThemeTokens dark = theme.darkTheme().tokens();
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(light.accent, mint);
    EXPECT_EQ(dark.accent, mint);
    EXPECT_EQ(light.classicPrimary, QColor::fromRgba(0xFFFFFFFFu));
    EXPECT_EQ(dark.classicPrimary, QColor::fromRgba(0xFF50514Fu));
    EXPECT_EQ(light.dialogBackground, QColor::fromRgba(0xFFFAFDFAu));
    EXPECT_EQ(dark.dialogBackground, QColor::fromRgba(0xFF252526u));
    EXPECT_EQ(dark.appBarBackground, QColor::fromRgba(0xFF303030u));
    EXPECT_EQ(dark.appBarTitle.color, QColor::fromRgba(0xFFBEC9C5u));
    EXPECT_EQ(light.appBarTitle.fontSize, 20);
    EXPECT_EQ(light.fabBackground, QColor::fromRgba(0xFFF1F9F7u));
    EXPECT_EQ(light.fabForeground, QColor::fromRgba(0xFF2E6B60u));
    EXPECT_EQ(dark.fabBackground, QColor::fromRgba(0xFF191C1Bu));
    // Colour and opacity are checked apart. The rgb value leaves alpha out, and alpha is stored in
    // whole steps, so 0.12 is compared with a tolerance.
    EXPECT_EQ(light.chipBackground.rgb(), QColor::fromRgba(0xFF232F34u).rgb());
    EXPECT_NEAR(light.chipBackground.alphaF(), 0.12, 0.01);
    EXPECT_EQ(light.iconColor, QColor::fromRgba(0xFF50514Fu));
    EXPECT_EQ(dark.iconColor.rgb(), QColor::fromRgba(0xFFBEC9C5u).rgb());
    // The icon colour is the app bar's title colour at 0.7 opacity.
    EXPECT_NEAR(dark.iconColor.alphaF(), 0.7, 0.01);
    EXPECT_EQ(light.iconSize, 18);
    EXPECT_EQ(dark.snackBarBackground, QColor::fromRgba(0xFF50514Fu));
    // White text on the light look's snack bar needs a deeper mint than the accent (4.5:1).
    EXPECT_EQ(light.snackBarBackground, QColor::fromRgba(0xFF2C7A6Du));
    // The dark medium title is a style with nothing but its colour.
    EXPECT_EQ(dark.text.titleMedium, TextStyle{.color = QColor::fromRgba(0xFFB5B5B5u)});
    // Measures that both looks share; only colours and text may set them apart.
    for (const ThemeTokens *t : {&light, &dark}) {
        EXPECT_EQ(t->tooltipWaitMs, 500);
        EXPECT_EQ(t->scrollbarThickness, 5);
        EXPECT_EQ(t->checkboxRadius, 4);
        EXPECT_EQ(t->listTileRadius, 12);
    }
    // The style sheet is generated from the tokens and carries the explicit families.
    const QString sheet = theme.lightTheme().styleSheet();
    EXPECT_TRUE(sheet.contains("\"Noto Sans\", \"Noto Sans CJK SC\"")) << sheet.toStdString();
    // Mint in the sheet's own form: 0x70 is 112, 0xC1 is 193 and 0xB3 is 179, with alpha written
    // to three decimals.
    EXPECT_TRUE(sheet.contains("rgba(112,193,179,1.000)"));
    EXPECT_EQ(theme.lightTheme().palette().color(QPalette::Highlight), mint);
    // The explicit family must come first, so that the font does not depend on the system's
    // default.
    EXPECT_EQ(theme.darkTheme().font().families().value(0), "Noto Sans");
}

// Every element the two sheets set alike is equal; the elements taken from the base
// text roles follow their own brightness; the rest differ only where the looks do.
TEST(DefaultTheme, MarkdownSheetsDifferOnlyWhereTheLooksDo)
{
    const DefaultTheme theme;
    const MarkdownStyleSheet light = theme.lightMarkdownStyleSheet("LXGW WenKai");
    const MarkdownStyleSheet dark = theme.darkMarkdownStyleSheet("LXGW WenKai");

    // Set alike in both.
    EXPECT_EQ(light.a, dark.a);
    EXPECT_EQ(light.blockquote, dark.blockquote);
    EXPECT_EQ(light.blockquoteDecoration, dark.blockquoteDecoration);
    EXPECT_EQ(light.blockquotePadding, dark.blockquotePadding);
    EXPECT_EQ(light.blockSpacing, dark.blockSpacing);
    EXPECT_EQ(light.blockSpacing, 16);
    EXPECT_EQ(light.blockquotePadding, (EdgeInsets{16, 0, 0, 8}));
    EXPECT_EQ(light.blockquoteDecoration, (BoxDecoration{.left = BorderSide{4, mint}}));
    // These stay unset in both sheets, which is not the same as being set to an empty style.
    for (const MarkdownStyleSheet *s : {&light, &dark}) {
        EXPECT_FALSE(s->em || s->strong || s->tableHead);
    }

    // Taken from the base roles of each brightness.
    for (bool isDark : {false, true}) {
        const MarkdownStyleSheet &s = isDark ? dark : light;
        const TextTheme base = DefaultTheme::baseTextTheme(isDark);
        // Headings use the base roles in falling size, with only the family exchanged. There is no
        // smaller role after h4, so h5 and h6 repeat it.
        EXPECT_EQ(s.h1, base.headlineSmall.withFamily("LXGW WenKai"));
        EXPECT_EQ(s.h2, base.titleLarge.withFamily("LXGW WenKai"));
        EXPECT_EQ(s.h3, base.titleMedium.withFamily("LXGW WenKai"));
        EXPECT_EQ(s.h4, base.bodyLarge.withFamily("LXGW WenKai"));
        EXPECT_EQ(s.h5, s.h4);
        EXPECT_EQ(s.h6, s.h4);
        EXPECT_GT(*s.h1->fontSize, *s.h2->fontSize);
        EXPECT_GT(*s.h2->fontSize, *s.h3->fontSize);
        EXPECT_GT(*s.h3->fontSize, *s.h4->fontSize);
        // Bullets take the accent colour but keep the base family, unlike the headings and
        // paragraphs.
        EXPECT_EQ(s.listBullet, base.bodyMedium.withColor(mint));
        // Code is 0.85 of the 15 pixel paragraph, 12.75. The comparison is exact, so the theme
        // must arrive at the same double.
        EXPECT_EQ(s.code->fontSize, 15 * 0.85);
        EXPECT_EQ(s.code->backgroundColor, DefaultTheme::baseCardColor(isDark));
        EXPECT_EQ(s.checkbox->color, mint);
        EXPECT_EQ(s.checkbox->textBaseline, TextBaseline::ideographic);
        EXPECT_EQ(s.p->fontSize, 15);
        EXPECT_EQ(s.p->height, 1.8);
        EXPECT_EQ(s.p->fontFamily, "LXGW WenKai");
    }

    // Where the looks differ: paragraph origin and colour, rule colour, code-block
    // radius, table body (light only) and table cells (dark only).
    EXPECT_EQ(light.p, (TextStyle{.color = QColor::fromRgba(0xFF50514Fu), .fontSize = 15, .height = 1.8,
                                  .fontFamily = "LXGW WenKai"}));
    EXPECT_EQ(dark.p->color, QColor::fromRgba(0xFFB5B5B5u));
    // The dark paragraph starts from the base body role and keeps its weight. The light one is
    // built from nothing but the four values compared above.
    EXPECT_EQ(dark.p->fontWeight, DefaultTheme::baseTextTheme(true).bodyMedium.fontWeight);
    EXPECT_EQ(light.horizontalRuleDecoration, (BoxDecoration{.top = BorderSide{2, QColor::fromRgba(0xFFEEEEEEu)}}));
    EXPECT_EQ(dark.horizontalRuleDecoration, (BoxDecoration{.top = BorderSide{2, QColor::fromRgba(0xFF6A737Du)}}));
    EXPECT_EQ(light.codeblockDecoration, BoxDecoration{.borderRadius = 8});
    EXPECT_EQ(dark.codeblockDecoration, BoxDecoration{.borderRadius = 2});
    // Only the corner radius is set, so no background colour comes from this decoration.
    EXPECT_FALSE(light.codeblockDecoration->color);
    EXPECT_EQ(light.tableBody, DefaultTheme::baseTextTheme(false).bodyMedium);
    EXPECT_FALSE(dark.tableBody);
    EXPECT_FALSE(light.tableCellsDecoration);
    // Set but empty in the dark sheet, while the light sheet has none at all; the optional keeps
    // the two apart.
    EXPECT_EQ(dark.tableCellsDecoration, BoxDecoration{});
}

TEST(DefaultTheme, EmptyOrUnknownFamilyFallsBackToTheDefaultFonts)
{
    const DefaultTheme theme;
    for (const QString family : {QString(), QStringLiteral("system")}) {
        const MarkdownStyleSheet s = theme.lightMarkdownStyleSheet(family);
        // The default families are handed in here and follow the sheet's own family, if it has
        // one.
        const QFont font = s.p->toFont(QFont(), defaultFontFamilies());
        EXPECT_EQ(font.pixelSize(), 15);
        // The explicit families always follow, so an unknown name still renders.
        EXPECT_TRUE(font.families().contains("Noto Sans"));
        EXPECT_TRUE(font.families().contains("Noto Sans CJK SC"));
        // Only an empty name puts the default first. With "system" that name may itself head the
        // list, so its first entry is not checked.
        if (family.isEmpty()) {
            EXPECT_EQ(font.families().value(0), "Noto Sans");
        }
    }
}

TEST(DefaultTheme, ApplyingALookReachesTheApplication)
{
    const DefaultTheme theme;
    int changes = 0;
    // Declared after the counter, so it is destroyed first and the connection ends before the
    // counter it writes to is gone.
    QObject context;
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, &context, [&] { ++changes; });
    applyTheme(theme.darkTheme());
    EXPECT_TRUE(currentTheme().isDark());
    // Palette and style sheet are both checked, since widgets take their colours from either.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.darkTheme().tokens().scaffoldBackground);
    EXPECT_EQ(qApp->styleSheet(), theme.darkTheme().styleSheet());
    applyTheme(theme.lightTheme());
    EXPECT_FALSE(currentTheme().isDark());
    // One notification for each applied look, and none in between.
    EXPECT_EQ(changes, 2);
}

// A widget's own family declaration wins over the application style sheet's families; a
// name with quotes or a backslash (a user's font file chooses it) breaks nothing after it.
TEST(DefaultTheme, AWidgetsOwnFamilyDeclarationWinsOverTheApplicationStyleSheet)
{
    // Applied first so that the application's sheet, with its own families, is there to be
    // overruled.
    applyTheme(DefaultTheme().lightTheme());
    // A quote gets a backslash before it and a backslash is doubled, so neither can end the quoted
    // name early.
    EXPECT_EQ(fontFamilyDeclaration({QStringLiteral("A \"B\""), QStringLiteral("C\\D")}),
              QStringLiteral("font-family: \"A \\\"B\\\"\", \"C\\\\D\";"));
    // No families give no declaration at all, rather than one without a value.
    EXPECT_EQ(fontFamilyDeclaration({}), QString());
    QTextEdit field;
    field.setStyleSheet(QStringLiteral("QTextEdit { %1 }")
                            .arg(fontFamilyDeclaration({QStringLiteral("No \"such\\ font"), QStringLiteral("DejaVu Serif")})));
    // Qt resolves a widget's style sheet when it is shown, so the font is read only after this.
    field.show();
    // The first name matches no font, so the second is used. Had the first been escaped wrongly,
    // the rest of the declaration would be lost with it. DejaVu Serif must be installed for this
    // to hold.
    EXPECT_EQ(QFontInfo(field.font()).family().toStdString(), "DejaVu Serif");
    QTextEdit plain;
    plain.show();
    // The counter-check: a field without its own declaration does not get this font, so the result
    // above comes from the declaration.
    EXPECT_NE(QFontInfo(plain.font()).family().toStdString(), "DejaVu Serif");
}

}  // namespace
