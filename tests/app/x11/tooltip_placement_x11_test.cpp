// Tooltips near the screen's edge stay whole inside its available area (a panel along
// the right edge, announced as the desktop's work area), as the menus do.
#include "screenshot_fixture.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/tooltip_placement.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QToolTip>

namespace {

// One test checks the arithmetic that moves a tooltip's rectangle into an area; the other checks a
// real tooltip on an X server. The second reserves a strip at the right edge by writing the root
// window's work area with setWorkArea(), waits until Qt has seen it, and raises a tip on a button
// close to the strip. shownTip() then finds the tip so that its frame can be compared with the
// free area. The work area belongs to the server and not to the test, so it is widened to the
// whole screen again at the end.
bool setWorkArea(const QString &area)
{
    QProcess xprop;
    // The format 32c stores the list as 32-bit cardinals, in the order x, y, width, height.
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                                          QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"), area});
    return xprop.waitForFinished(5000) && xprop.exitCode() == 0;
}

QWidget *shownTip()
{
    // QToolTip gives no access to its widget, so the visible top-level one is looked up by its
    // class name.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    return nullptr;
}

TEST(ToolTipPlacementTable, ATipIsMovedWholeIntoTheArea)
{
    const QRect area(0, 0, 1180, 800);
    // A tip that is too far right is pulled back by its own width: 1100 + 200 is past 1180, so x
    // becomes 1180 - 200 = 980. With the corner case y goes the same way, 800 - 30 = 770. When the
    // tip is wider than the area the left edge wins, so its beginning stays readable.
    const struct {
        QRect tip;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 200, 30), QPoint(100, 100)},   // inside: left alone
        {QRect(1100, 100, 200, 30), QPoint(980, 100)},  // past the right edge
        {QRect(1100, 790, 200, 30), QPoint(980, 770)},  // past the corner
        {QRect(-20, -5, 200, 30), QPoint(0, 0)},        // before the top left
        {QRect(10, 10, 1300, 30), QPoint(0, 10)},       // wider than the area
    };
    for (const auto &c : cases)
        EXPECT_EQ(tipInside(c.tip, area).topLeft(), c.expected) << c.tip.x() << "," << c.tip.y();
}

TEST(ToolTipPlacementX11, AToolTipAtTheRightEdgeStaysInsideTheWorkArea)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // Where CI is set a missing X server is a failure, so the test cannot drop out unnoticed;
        // elsewhere it is skipped.
        if (!qEnvironmentVariableIsEmpty("CI"))
            FAIL() << "needs an X server";
        GTEST_SKIP() << "needs an X server; run through the x11 test group";
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect whole = screen->geometry();
    // A panel 120 px wide along the right edge.
    ASSERT_TRUE(setWorkArea(QStringLiteral("0, 0, %1, %2").arg(whole.width() - 120).arg(whole.height())));
    // Qt learns of the new property through an X event, so the screen's free area changes only
    // after some event processing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry().width() == whole.width() - 120; }, 3000))
        << screen->availableGeometry().width();
    keepToolTipsOnScreen(*QCoreApplication::instance());
    applyScreenshotLook("en_US", true);

    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(360, 360);
    // Its right edge 260 px before the panel: the tip fits the screen but not its work area.
    window.move(whole.width() - 120 - 260 - 360, 100);
    auto *button = new HoverIconButton(QStringLiteral("clipboard_off"), [] {}, 18, std::nullopt,
                                       QStringLiteral("Toggle Clipboard Watcher (Ctrl + Alt + W)"), &window);
    button->move(360 - 34, 4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint global = button->mapToGlobal(button->rect().center());
    QCursor::setPos(global);
    // Sending the help event directly avoids waiting for the hover delay; the real pointer is
    // moved to the same spot so that both agree.
    QHelpEvent help(QEvent::ToolTip, button->rect().center(), global);
    QCoreApplication::sendEvent(button, &help);
    QWidget *tip = nullptr;
    // The predicate also stores the tip it finds, which the checks below use.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = shownTip()) != nullptr; }, 3000));
    QTest::qWait(50);
    const QRect area = screen->availableGeometry();
    EXPECT_TRUE(area.contains(tip->frameGeometry())) << tip->frameGeometry().x() << "+" << tip->frameGeometry().width()
                                                    << " in " << area.width();
    const QString picture = screenshotFolder() + QStringLiteral("/tooltip_at_the_right_edge_en_US_dark.png");
    saveScreenshot(tip->grab().toImage(), picture, 10);
    expectLooksRight(tip, picture);
    QToolTip::hideText();
    setWorkArea(QStringLiteral("0, 0, %1, %2").arg(whole.width()).arg(whole.height()));
    resetScreenshotLook();
}

}  // namespace
