#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/widget_fixture.h"

#include <QAbstractButton>

namespace {

using PopupMenuTest = WidgetFixture;

TEST_F(PopupMenuTest, ChipsRunTheirActionAndTheBackgroundClosesWithout)
{
    QStringList ran;
    auto *menu = new PopupMenu({{"edit", "Rename", [&] { ran << "rename"; }},
                                {"delete", "Delete", [&] { ran << "delete"; }}},
                               new HoverIconButton("more", [] {}), window);
    menu->move(200, 100);
    menu->show();
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    ASSERT_TRUE(menu->isOpen());
    QWidget *panel = host->topDialog();
    // The line of chips starts at the trigger's centre moved by (-5, 30), going down.
    const QPoint centre = menu->trigger()->mapTo(window, menu->trigger()->rect().center());
    EXPECT_EQ(panel->mapTo(window, QPoint(0, 0)), centre + QPoint(-5, 30));
    const auto chips = panel->findChildren<QAbstractButton *>();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->x(), chips[1]->x());
    EXPECT_EQ(chips[1]->y() - chips[0]->geometry().bottom() - 1, 12);

    QTest::mouseClick(chips[1], Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{"delete"});
    EXPECT_FALSE(menu->isOpen());

    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    clickAt({900, 650});  // the dimmed background
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(ran, QStringList{"delete"});
}

}  // namespace
