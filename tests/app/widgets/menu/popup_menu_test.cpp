#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/widget_fixture.h"

#include <QAbstractButton>
#include <QMenu>
#include <QScreen>

namespace {

using PopupMenuTest = WidgetFixture;

QRect globalRect(const QWidget *widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

TEST_F(PopupMenuTest, ChipsRunTheirActionAndTheBackgroundClosesWithout)
{
    QStringList ran;
    auto *menu = new PopupMenu({{"edit", "Rename", [&] { ran << "rename"; }},
                                {"delete", "Delete", [&] { ran << "delete"; }}},
                               new HoverIconButton("more", [] {}), window);
    menu->move(200, 100);
    menu->show();
    const QColor undimmed(pixelAt({900, 650}));
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    ASSERT_TRUE(menu->isOpen());
    // A real pop-up over the dimmed window, not an entry of the dialog overlay.
    EXPECT_TRUE(menu->menu()->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(host->dialogCount(), 0);
    ASSERT_NE(menu->mask(), nullptr);
    EXPECT_EQ(menu->mask()->geometry(), window->rect());
    EXPECT_LT(QColor(pixelAt({900, 650})).lightness(), undimmed.lightness() * 0.6);
    const auto chips = menu->menu()->findChildren<QAbstractButton *>();
    ASSERT_EQ(chips.size(), 2);
    // The line of chips starts at the trigger's centre moved by (-5, 30), going down.
    const QPoint centre = menu->trigger()->mapToGlobal(menu->trigger()->rect().center());
    EXPECT_EQ(chips[0]->mapToGlobal(QPoint(0, 0)), centre + QPoint(-5, 30));
    EXPECT_EQ(chips[0]->x(), chips[1]->x());
    EXPECT_EQ(chips[1]->y() - chips[0]->geometry().bottom() - 1, 12);

    QTest::mouseClick(chips[1], Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{"delete"});
    EXPECT_FALSE(menu->isOpen());
    settle();
    EXPECT_EQ(menu->mask(), nullptr);

    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    ASSERT_TRUE(menu->isOpen());
    // A press outside the pop-up (on the dimmed background) closes it without action.
    QTest::mousePress(menu->menu(), Qt::LeftButton, {}, menu->menu()->mapFromGlobal(window->mapToGlobal(QPoint(900, 650))));
    EXPECT_FALSE(menu->isOpen());
    settle();
    EXPECT_EQ(ran, QStringList{"delete"});
    EXPECT_EQ(menu->mask(), nullptr);
}

// A trigger at the screen's right or bottom edge (the writing toolbar's "more" button at
// the window's right end): the line of chips moves back until it is whole on the
// screen, and no label is cut.
TEST_F(PopupMenuTest, OpensWholeOnTheScreenNearItsEdges)
{
    const QRect area = window->screen()->availableGeometry();
    const struct {
        const char *name;
        QPoint triggerAt;  // global top-left of the trigger
    } cases[] = {
        {"right edge", {area.right() - 30, area.top() + 100}},
        {"bottom right corner", {area.right() - 30, area.bottom() - 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *menu = new PopupMenu({{"eye", "Toggle window opacity", [] {}}, {"info", "Keyboard shortcuts", [] {}}},
                                   new HoverIconButton("more", [] {}), window);
        menu->adjustSize();
        menu->move(window->mapFromGlobal(c.triggerAt));
        menu->show();
        QTest::mouseClick(menu->trigger(), Qt::LeftButton);
        ASSERT_TRUE(menu->isOpen());
        QMenu *popup = menu->menu();
        EXPECT_TRUE(area.contains(globalRect(popup))) << "popup at " << popup->x() << "," << popup->y();
        for (QAbstractButton *chip : popup->findChildren<QAbstractButton *>()) {
            EXPECT_TRUE(area.contains(globalRect(chip))) << chip->text().toStdString();
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
        }
        menu->closeMenu();
        settle();
        delete menu;
    }
}

TEST(PopupMenuPlacement, MovesBackOntoTheAreaAsFarAsNeeded)
{
    const QRect area(0, 0, 800, 600);
    const struct {
        QPoint wanted;
        QSize size;
        QPoint placed;
    } table[] = {
        {{100, 100}, {200, 80}, {100, 100}},   // room: where it wants
        {{700, 100}, {200, 80}, {600, 100}},   // past the right edge
        {{700, 560}, {200, 80}, {600, 520}},   // past the bottom right corner
        {{-20, -5}, {200, 80}, {0, 0}},        // past the top left
        {{100, 100}, {900, 80}, {0, 100}},     // wider than the area: its start shows
    };
    for (const auto &row : table)
        EXPECT_EQ(PopupMenu::placeWithin(row.wanted, row.size, area), row.placed)
            << row.wanted.x() << "," << row.wanted.y();
}

}  // namespace
