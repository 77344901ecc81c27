/*
 * Drives a right-click menu through the window and checks where its card opens, what closes it and
 * which input may open it. The fixture puts a menu region inside the overlay's content, and the
 * overlay is what shows the card. The tests send a click and a context menu event to the region,
 * then read the result from the overlay and from a counter that the menu entries raise.
 */
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/widget_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class ContextMenuTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        auto *content = new QWidget;
        // Both entries raise the same counter, so chosen tells how many choices ran and not which
        // entry it was.
        region = new DesktopContextMenu(new QLabel("page row"), {
            {"edit", "Rename", [this] { ++chosen; }},
            DesktopContextMenuItem::divider(),
            {"export", "Export", [this] { ++chosen; }, "Ctrl+Alt+E"},
        }, content);
        region->setGeometry(0, 0, 1000, 700);
        overlay = new DesktopContextMenuOverlay(content, window);
        overlay->setGeometry(window->rect());
        overlay->show();
        host->raise();
    }

    void rightClickAt(QPoint pos)
    {
        // The press and release go through the window before the context menu event is sent, so a
        // menu that is still open meets the click first and the request to reopen second.
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, pos);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, pos);
        // mapFrom() needs window to be an ancestor of region, which holds once the overlay has
        // taken the content in.
        QContextMenuEvent event(QContextMenuEvent::Mouse, region->mapFrom(window, pos),
                                window->mapToGlobal(pos));
        QApplication::sendEvent(region, &event);
    }

    // The visible card in window coordinates, without the 10 px margin on each side. Needs a shown
    // menu, since it reads the geometry of the menu widget.
    QRect cardOnWindow() const
    {
        QWidget *menu = overlay->menuWidget();
        // The card sits inside the widget's shadow margin.
        const QRect inner = menu->rect().adjusted(10, 10, -10, -10);
        return QRect(menu->mapTo(window, inner.topLeft()), inner.size());
    }

    DesktopContextMenu *region = nullptr;
    DesktopContextMenuOverlay *overlay = nullptr;
    int chosen = 0;
};

TEST_F(ContextMenuTest, OpensTowardsTheLargerFreeArea)
{
    rightClickAt({900, 600});  // near the bottom-right corner
    ASSERT_TRUE(overlay->isMenuShown());
    const QRect card = cardOnWindow();
    // QRect::bottomRight() is the last pixel inside the card, here (899, 599), so one is added to
    // each coordinate to reach the corner at the pointer.
    EXPECT_EQ(card.bottomRight() + QPoint(1, 1), QPoint(900, 600));  // up and to the left

    rightClickAt({100, 80});  // a right-click elsewhere reopens it there, down-right
    ASSERT_TRUE(overlay->isMenuShown());
    EXPECT_EQ(cardOnWindow().topLeft(), QPoint(100, 80));
}

TEST_F(ContextMenuTest, ClosesOnAnOutsideClickAResizeOrAChoice)
{
    rightClickAt({200, 200});
    ASSERT_TRUE(overlay->isMenuShown());
    clickAt({700, 500});
    EXPECT_FALSE(overlay->isMenuShown());
    EXPECT_EQ(chosen, 0);

    rightClickAt({200, 200});
    ASSERT_TRUE(overlay->isMenuShown());
    // The pointer plays no part here: the change of size alone must close the menu.
    overlay->resize(990, 690);
    EXPECT_FALSE(overlay->isMenuShown());

    rightClickAt({200, 200});
    const QRect card = cardOnWindow();
    clickAt(card.topLeft() + QPoint(40, 12 + 16));  // the first entry
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(overlay->isMenuShown());
}

// Escape closes the menu and goes no further; another key closes it and reaches the field
// the author types in, so no letter is lost under an open menu.
TEST_F(ContextMenuTest, EscapeClosesItAndOtherKeysGoOnToTheField)
{
    auto *field = new QLineEdit(overlay);
    field->setGeometry(600, 600, 200, 30);
    // A child added to an overlay that is already visible stays hidden until it is shown itself.
    field->show();
    QApplication::setActiveWindow(window);
    field->setFocus();
    QCoreApplication::processEvents();
    rightClickAt({200, 200});
    ASSERT_TRUE(overlay->isMenuShown());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(overlay->isMenuShown());
    EXPECT_EQ(field->text(), QString());

    rightClickAt({200, 200});
    ASSERT_TRUE(overlay->isMenuShown());
    field->setFocus();
    QTest::keyClicks(field, "ab");
    // The first letter closes the menu and must still arrive, so the field holds both letters and
    // not just "b".
    EXPECT_FALSE(overlay->isMenuShown());
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(chosen, 0);
}

TEST_F(ContextMenuTest, OnlyTheMouseOpensIt)
{
    // The point lies inside the region, so the reason Keyboard is the only thing that can keep the
    // menu shut.
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(10, 10));
    QApplication::sendEvent(region, &keyboard);
    EXPECT_FALSE(overlay->isMenuShown());
}

}  // namespace
