/*
 * Checks that a list shimmer keeps its bar sizes in range through repeated rebuilds, and that the
 * empty-data placeholder and a set of glyphs have real images to draw.
 */
#include "app/l10n/velu_localizations.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/styled_shimmer.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/widget_fixture.h"

#include <QLabel>

namespace {

using PlaceholdersTest = WidgetFixture;

TEST_F(PlaceholdersTest, ListShimmerBarsStayWithinTheirWidths)
{
    ListShimmer list;
    // The bounds are checked over 20 rebuilds of 10 bars, 200 bars in all, so that one lucky
    // layout cannot pass for the rule.
    for (int build = 0; build < 20; ++build) {
        list.rebuild();
        ASSERT_EQ(list.bars().size(), 10);
        for (StyledShimmer *bar : list.bars()) {
            EXPECT_GE(bar->width(), 250);
            EXPECT_LE(bar->width(), 495);
            EXPECT_EQ(bar->height(), 16);
        }
    }
    StyledShimmer *round = StyledShimmer::round();
    EXPECT_EQ(round->size(), QSize(16, 16));
    // Half of the 16 px side, which makes the square a circle.
    EXPECT_EQ(round->radius(), 8);
    delete round;
}

// The artwork comes from the resources compiled into the library.
TEST_F(PlaceholdersTest, EmptyDataShowsOurPictureAndMessage)
{
    EmptyDataPlaceHolder placeholder;
    ASSERT_FALSE(placeholder.picture()->pixmap().isNull());
    // The width is in logical pixels: at a device pixel ratio of 2, a 500 px image still measures
    // 250.
    EXPECT_EQ(placeholder.picture()->pixmap().deviceIndependentSize().width(), 250);
    EXPECT_EQ(placeholder.message()->text(), VeluLocalizations().emptyData());
    for (const QString &glyph : {Glyphs::close, Glyphs::eye, Glyphs::eyeOff, Glyphs::more, Glyphs::search})
        EXPECT_FALSE(glyphPixmap(glyph, Qt::black, 16).isNull()) << glyph.toStdString();
}

}  // namespace
