// The contrast of every text colour of the looks against the surfaces it is drawn on:
// body text needs 4.5:1 (WCAG 2 relative luminance), in the light and the dark look.
#include "app/core/theme/default_theme.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Turns theme colours into WCAG contrast ratios and holds both looks of DefaultTheme to minimum
// values. A text colour goes through over(), which lays it on its surface, then through channel()
// and luminance() to the ratio in contrast(). The first test pins that arithmetic to known ratios,
// so that a failure in the later tests points at a colour and not at the sum. The bodyText table
// names tokens by pointer to member, which lets one table serve the light and the dark token set.
double channel(double c)
{
    // Undoes the sRGB curve for a channel in 0 to 1: a straight line near black, a power above it.
    // For 0x77, 119 / 255 = 0.467 gives about 0.184.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    // The weights add up to 1, so black gives 0 and white 1. Alpha is not looked at: a translucent
    // colour has to go through over() first.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// `text` laid on the opaque `surface`.
QColor over(const QColor &text, const QColor &surface)
{
    // Only the text's alpha counts, and the result is opaque. Black at alpha 128 / 255 on white
    // leaves 0.498 in each channel, the grey 127.
    const double a = text.alphaF();
    return QColor::fromRgbF(float(text.redF() * a + surface.redF() * (1 - a)),
                            float(text.greenF() * a + surface.greenF() * (1 - a)),
                            float(text.blueF() * a + surface.blueF() * (1 - a)));
}

double contrast(const QColor &text, const QColor &surface)
{
    const double a = luminance(over(text, surface));
    const double b = luminance(surface);
    // The lighter one goes on top, so the ratio is at least 1 for dark on light and light on dark
    // alike. The 0.05 also keeps a black surface from dividing by zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(ThemeContrast, TheRatioFollowsTheDefinition)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 0.01);
    // Just below the body text limit: 1.05 / (0.184 + 0.05) is about 4.48, so this grey on white
    // would miss 4.5.
    EXPECT_NEAR(contrast(QColor::fromRgba(0xFF777777u), Qt::white), 4.48, 0.01);
    // Half-transparent black on white is the grey it makes.
    EXPECT_NEAR(contrast(QColor::fromRgba(0x80000000u), Qt::white), contrast(QColor(127, 127, 127), Qt::white), 0.05);
}

using Colour = QColor ThemeTokens::*;

struct Pair {
    const char *where;
    Colour text;
    // Has to be opaque, since over() ignores the surface's alpha; the test that walks the table
    // checks it.
    Colour surface;
};

// Each text colour with every surface a widget draws it on.
const Pair bodyText[] = {
    {"text on the background", &ThemeTokens::textColor, &ThemeTokens::background},
    {"text on the scaffold", &ThemeTokens::textColor, &ThemeTokens::scaffoldBackground},
    {"text in dialogs", &ThemeTokens::textColor, &ThemeTokens::dialogBackground},
    {"text on the main screen", &ThemeTokens::textColor, &ThemeTokens::mainScreenBackground},
    {"text on cards", &ThemeTokens::textColor, &ThemeTokens::card},
    {"context menu text", &ThemeTokens::textColor, &ThemeTokens::contextMenuBackground},
    {"popup menu chips", &ThemeTokens::textColor, &ThemeTokens::popupChipBackground},
    {"segments of a toggle", &ThemeTokens::textColor, &ThemeTokens::classicPrimary},
    {"secondary text", &ThemeTokens::secondaryText, &ThemeTokens::mainScreenBackground},
    {"cancel buttons", &ThemeTokens::neutralGrey, &ThemeTokens::dialogBackground},
    {"context menu shortcuts", &ThemeTokens::neutralGrey, &ThemeTokens::contextMenuBackground},
    {"the page tree's greyed rows", &ThemeTokens::neutralGrey, &ThemeTokens::mainScreenBackground},
    {"field labels", &ThemeTokens::fieldLabel, &ThemeTokens::dialogBackground},
    {"toolbar text", &ThemeTokens::toolbarText, &ThemeTokens::mainScreenBackground},
    {"validation messages", &ThemeTokens::error, &ThemeTokens::dialogBackground},
    {"destructive warnings", &ThemeTokens::danger, &ThemeTokens::dialogBackground},
    {"destructive buttons", &ThemeTokens::onAccent, &ThemeTokens::dangerFill},
    {"text buttons and links", &ThemeTokens::accentText, &ThemeTokens::dialogBackground},
    {"marks in the editor", &ThemeTokens::accentText, &ThemeTokens::mainScreenBackground},
    {"the selected tree row", &ThemeTokens::accentText, &ThemeTokens::treeSelectedRow},
    {"a chosen segment", &ThemeTokens::onAccent, &ThemeTokens::accentFill},
    {"raised buttons", &ThemeTokens::raisedButtonForeground, &ThemeTokens::raisedButtonBackground},
    {"success toasts", &ThemeTokens::toastText, &ThemeTokens::toastSuccess},
    {"failure toasts", &ThemeTokens::toastText, &ThemeTokens::toastFail},
    {"information toasts", &ThemeTokens::toastText, &ThemeTokens::toastInfo},
    {"the loading box", &ThemeTokens::loadingForeground, &ThemeTokens::loadingBox},
    {"snack bar text", &ThemeTokens::snackBarContentText, &ThemeTokens::snackBarBackground},
    {"snack bar actions", &ThemeTokens::snackBarActionText, &ThemeTokens::snackBarBackground},
    {"the word count", &ThemeTokens::wordCountText, &ThemeTokens::mainScreenBackground},
    {"the side menu entry, bottom", &ThemeTokens::sideMenuEntryForeground, &ThemeTokens::sideMenuGradientStart},
    {"the side menu entry, top", &ThemeTokens::sideMenuEntryForeground, &ThemeTokens::sideMenuGradientEnd},
    {"empty lists", &ThemeTokens::emptyDataText, &ThemeTokens::mainScreenBackground},
    {"the top bar", &ThemeTokens::appBarForeground, &ThemeTokens::appBarBackground},
    {"floating buttons", &ThemeTokens::fabForeground, &ThemeTokens::fabBackground},
    {"the sign-in title", &ThemeTokens::headlineInk, &ThemeTokens::dialogBackground},
};

TEST(ThemeContrast, BodyTextReadsOnEverySurfaceItIsDrawnOnInBothLooks)
{
    const DefaultTheme theme;
    for (const bool dark : {false, true}) {
        const ThemeTokens t = dark ? theme.darkTheme().tokens() : theme.lightTheme().tokens();
        for (const Pair &pair : bodyText) {
            SCOPED_TRACE(std::string(dark ? "dark: " : "light: ") + pair.where);
            const QColor text = t.*pair.text;
            const QColor surface = t.*pair.surface;
            // An unset QColor reads as opaque black, so it would pass the alpha check and give a
            // believable ratio. A failed ASSERT leaves the whole test, with the pairs and the look
            // still to come.
            ASSERT_TRUE(text.isValid() && surface.isValid());
            ASSERT_EQ(surface.alpha(), 255) << "a surface is opaque";
            // EXPECT lets the loop go on, so one run lists each pair that is too faint.
            EXPECT_GE(contrast(text, surface), 4.5)
                << text.name(QColor::HexArgb).toStdString() << " on " << surface.name(QColor::HexArgb).toStdString();
        }
    }
}

// The dark look's own surfaces where the light look's pale ones would glare: the
// notebook list's create card, under its white glyph.
TEST(ThemeContrast, TheCreateNotebookCardIsADarkSurfaceInTheDarkLook)
{
    const ThemeTokens t = DefaultTheme().darkTheme().tokens();
    // A luminance of 0.1 is about the grey 89 of 255.
    EXPECT_LT(luminance(t.createNotebookFill), 0.1) << t.createNotebookFill.name().toStdString();
    // A glyph is a graphic and not body text, and WCAG asks 3:1 for those.
    EXPECT_GE(contrast(t.createNotebookGlyph, t.createNotebookFill), 3.0);
    // The hover colour is laid on the fill first, because contrast() needs an opaque surface.
    EXPECT_GE(contrast(t.createNotebookGlyph, over(t.createNotebookHover, t.createNotebookFill)), 3.0);
}

} // namespace
