#include "app/widgets/panel/rounded_panel.h"

#include "app/core/theme/theme_tokens.h"
#include "app/widgets/widget_fixture.h"

#include <QPainter>

namespace {

class RoundedPanelTest : public WidgetFixture {
protected:
    RoundedPanel *panel(RoundedPanel::Look look)
    {
        auto *made = new RoundedPanel(look, window);
        made->setGeometry(100, 100, 240, 160);
        made->show();
        settle();
        return made;
    }
    // What `color` looks like painted over the window's own background.
    QColor overWindow(QColor color) const
    {
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(window->grab().toImage().pixel(5, 5));
        QPainter(&one).fillRect(one.rect(), color);
        return one.pixelColor(0, 0);
    }
};

// The look's fill at the asked opacity inside, the window showing past the rounded corner,
// in both looks (the colour is read at paint time, not kept from construction).
TEST_F(RoundedPanelTest, PaintsTheFillOfTheCurrentLookInsideRoundedCorners)
{
    struct Case {
        bool dark;
        qreal opacity;
    };
    for (const Case c : {Case{false, 1.0}, Case{false, 0.8}, Case{true, 0.8}}) {
        RoundedPanel *shown = panel({.radius = 20, .fill = &ThemeTokens::classicPrimary, .fillOpacity = c.opacity});
        applyTheme(c.dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        settle();
        QColor fill = currentTokens().classicPrimary;
        fill.setAlphaF(fill.alphaF() * c.opacity);
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.pixelColor(220, 180), overWindow(fill)) << c.dark << " " << c.opacity;
        EXPECT_EQ(shot.pixel(101, 101), shot.pixel(5, 5)) << "the corner is cut round";
        // The border is not the fill: the divider runs along the edge.
        EXPECT_NE(shot.pixelColor(220, 100), shot.pixelColor(220, 180));
        delete shown;
    }
}

// Clipping cuts a child's own background to the corners; without it the child covers them.
TEST_F(RoundedPanelTest, ClipsItsContentToTheCornersOnlyWhenAsked)
{
    for (const bool clips : {true, false}) {
        RoundedPanel *shown = panel({.radius = 20, .fill = &ThemeTokens::classicPrimary, .clipsContent = clips});
        auto *child = new QWidget(shown);
        QPalette red = child->palette();
        red.setColor(QPalette::Window, Qt::red);
        child->setPalette(red);
        child->setAutoFillBackground(true);
        child->setGeometry(shown->rect());
        child->show();
        settle();
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.pixelColor(220, 180), QColor(Qt::red)) << clips;
        EXPECT_EQ(shot.pixelColor(101, 101) == QColor(Qt::red), !clips) << clips;
        // The mask follows a resize.
        shown->resize(300, 200);
        child->resize(300, 200);
        settle();
        EXPECT_EQ(window->grab().toImage().pixelColor(398, 298) == QColor(Qt::red), !clips) << clips;
        delete shown;
    }
}

}  // namespace
