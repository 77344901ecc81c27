// The title bar's empty parts move the window, as its move bar does: the writing
// screen's bar (side menu beside it, so no move bar of its own) was draggable only on
// the move bar among its buttons.
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/widget_fixture.h"
#include "app/shell/window/move_bar.h"
#include "app/shell/window/window_buttons.h"
#include "app/shell/window/window_title_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace {

class WindowTitleBarTest : public WidgetFixture {
protected:
    // The writing toolbar's kinds of items: buttons, a move bar, fixed gaps.
    WindowTitleBar *writingLikeBar(bool showMoveBar)
    {
        auto *gap = new QWidget;
        gap->setFixedWidth(16);
        auto *bar = new WindowTitleBar({new HoverIconButton("side_menu", [] {}, 18), new MoveBar,
                                        new HoverIconButton("search", [] {}), new HoverIconButton("more", [] {}), gap},
                                       true, true, showMoveBar, window);
        bar->setGeometry(0, 0, 720, WindowTitleBar::height);
        bar->show();
        return bar;
    }

    int toggles() const
    {
        return int(windowManager->calls.count("maximize") + windowManager->calls.count("unmaximize"));
    }

    static bool onAButton(const QWidget *hit, const QWidget *bar)
    {
        for (const QWidget *w = hit; w && w != bar; w = w->parentWidget())
            if (qobject_cast<const QAbstractButton *>(w))
                return true;
        return false;
    }
};

TEST_F(WindowTitleBarTest, EveryEmptyPartMaximisesOnADoubleClickAndButtonsDoNot)
{
    for (const bool showMoveBar : {false, true}) {
        SCOPED_TRACE(showMoveBar ? "with its move bar" : "without its move bar");
        WindowTitleBar *bar = writingLikeBar(showMoveBar);
        int empty = 0;
        for (int y : {2, WindowTitleBar::height / 2, WindowTitleBar::height - 2}) {
            for (int x = 0; x < bar->width(); x += 3) {
                const QPoint at(x, y);
                QWidget *hit = bar->childAt(at);
                QWidget *target = hit ? hit : bar;
                const int before = toggles();
                QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(bar, at));
                if (onAButton(hit, bar)) {
                    EXPECT_EQ(toggles(), before) << "a button at " << x << "," << y;
                } else {
                    ++empty;
                    EXPECT_EQ(toggles(), before + 1) << "nothing at " << x << "," << y << " ("
                                                     << (hit ? hit->metaObject()->className() : "the bar") << ")";
                }
            }
        }
        EXPECT_GT(empty, 200);
        delete bar;
    }
}

TEST_F(WindowTitleBarTest, ADragFromAGapMovesTheWindowWhereTheSystemOffersNoMove)
{
    WindowTitleBar *bar = writingLikeBar(false);
    // The gap between the round caption buttons and the first action.
    const QPoint gap(8, WindowTitleBar::height / 2);
    ASSERT_EQ(bar->childAt(gap), nullptr);
    const QPoint start = window->pos();
    QTest::mousePress(bar, Qt::LeftButton, {}, gap);
    QMouseEvent move(QEvent::MouseMove, QPointF(gap + QPoint(40, 25)), QPointF(bar->mapToGlobal(gap + QPoint(40, 25))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, gap + QPoint(40, 25));
    EXPECT_EQ(window->pos(), start + QPoint(40, 25));

    // Where the window manager offers its own move, the press hands the drag to it.
    windowManager->systemMoveAvailable = true;
    const QPoint now = window->pos();
    QTest::mousePress(bar, Qt::LeftButton, {}, gap);
    QMouseEvent again(QEvent::MouseMove, QPointF(gap + QPoint(40, 25)), QPointF(bar->mapToGlobal(gap + QPoint(40, 25))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &again);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, gap + QPoint(40, 25));
    EXPECT_EQ(window->pos(), now);
}

// The writing toolbar brings its own move bar: the actions follow the caption buttons
// (its side-menu button first), and that move bar takes all the free width.
TEST_F(WindowTitleBarTest, WithoutItsOwnMoveBarTheActionsMoveBarTakesTheFreeWidth)
{
    WindowTitleBar *bar = writingLikeBar(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->moveBar(), nullptr);
    const QList<HoverIconButton *> buttons = bar->findChildren<HoverIconButton *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 3);
    const QWidget *captions = bar->windowButtons();
    EXPECT_EQ(buttons[0]->x(), captions->geometry().right() + 1);
    auto *actionsMoveBar = bar->findChild<MoveBar *>();
    ASSERT_NE(actionsMoveBar, nullptr);
    EXPECT_EQ(actionsMoveBar->x(), buttons[0]->geometry().right() + 1);
    EXPECT_EQ(actionsMoveBar->geometry().right() + 1, buttons[1]->x());
}

}  // namespace
