// Pictures of the writing screen with a long page, in both looks and both languages,
// written to <build>/screenshots/ for a person to look at (the "x11" test group).
#include "app/features/writing/writing_fixture.h"

#include "app/widgets/menu/popup_menu.h"
#include "app/x11/screenshot_fixture.h"
#include "app/core/platform/platform_layers.h"
#include "app/shell/side_menu/desktop_side_menu.h"
#include "app/shell/window/move_bar.h"
#include "app/shell/window/window_buttons.h"
#include "app/shell/window/window_title_bar.h"
#include "fakes/ui/fake_platform_layers.h"

#include <QMenu>
#include <QPainter>

using namespace writingtree;

namespace {
// Builds a Markdown page: a heading, then one paragraph repeated twelve times, far more than the
// window can show. The paragraph ends in a space and two newlines, so each copy stays a paragraph
// of its own. Bold text and hashtags are part of it, so those styles appear in the pictures too.
QString longPage(bool chinese)
{
    if (chinese) {
        const QString paragraph = QStringLiteral(
            "雨从傍晚开始下，一直没有停。她把窗户推开一条缝，听见楼下的自行车铃声和远处电车的嗡鸣。"
            "桌上的茶已经凉了，稿纸上只写了一行字：**今晚一定要把第三章写完。** #长篇 #草稿 \n\n");
        return QStringLiteral("# 第三章 雨夜\n\n") + paragraph.repeated(12);
    }
    const QString paragraph = QStringLiteral(
        "The rain had started in the evening and never stopped. She pushed the window open a crack and "
        "listened to the bicycle bells below and the hum of a distant tram. The tea on the desk had gone "
        "cold; the page held a single line: **finish chapter three tonight.** #novel #draft \n\n");
    return QStringLiteral("# Chapter three: the rainy night\n\n") + paragraph.repeated(12);
}
} // namespace

// Each test runs once per parameter, a pair of language code and dark flag. A test applies the
// look, stores its data, opens the window and takes the picture, in that order. The factories and
// platform layers that some tests install are global, so TearDown has to put them back.
class WritingScreenShot : public WritingScreenFixture,
                          public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void TearDown() override
    {
        // The fixture's own teardown goes first, while the factories, layers and look that the
        // window was made with are still in place. Clearing them matters to
        // ALongPageInTheFullLayout, which installs none: leftovers from another test in the same
        // process could change its picture.
        WritingScreenFixture::TearDown();
        UiFactories::windowTitleBar.set({});
        UiFactories::moveBar.set({});
        PlatformLayers::reset();
        resetScreenshotLook();
    }
};

TEST_P(WritingScreenShot, ALongPageInTheFullLayout)
{
    const auto [language, dark] = GetParam();
    // A prefix test, so a code with a region such as zh_CN also counts as Chinese; other codes get
    // the English texts.
    const bool chinese = QString::fromLatin1(language).startsWith(QLatin1String("zh"));
    applyScreenshotLook(language, dark);

    const Notebook notebook = putNotebook({.title = chinese ? QStringLiteral("长篇小说") : QStringLiteral("Novels")});
    const Story story = putStory(notebook.id, {.title = chinese ? QStringLiteral("雨夜") : QStringLiteral("Rainy night")});
    putPage(story.id, {.title = chinese ? QStringLiteral("第一章") : QStringLiteral("Chapter one"), .order = 0,
                       .updated = minutesAgo(90)});
    putPage(story.id, {.title = chinese ? QStringLiteral("第二章") : QStringLiteral("Chapter two"), .order = 1,
                       .updated = minutesAgo(60)});
    // The screen is expected to open this page by itself: it has the highest order and the newest
    // change, 1 minute ago against 90 and 60. The underscore in the name keeps the variable from
    // hiding the fixture's open(), which is called next.
    const Page open_ = putPage(story.id, {.title = chinese ? QStringLiteral("第三章 雨夜") : QStringLiteral("Chapter three"),
                                          .content = longPage(chinese), .order = 2,
                                          .updated = minutesAgo(1)});
    open(DesktopSetting{}, true, QSize(1042, 640));
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    ASSERT_EQ(screen->currentPage().id, open_.id);
    window->setPalette(currentTheme().palette());

    // One image serves both the saved file and the pixel check at the end, so the colour tested is
    // the one a person sees in the file.
    const QImage shot = window->grab().toImage();
    const QString name = screenshotFile(QStringLiteral("writing_screen"), language, dark);
    saveScreenshot(shot, name);
    expectPictureLooksRight(window.get(), name);

    // The main screen's own colour shows beside the editor column.
    const QWidget *column = screen->editorColumn();
    // Eight pixels left of the column, at half its height, turned into window coordinates. For a
    // column at (300, 40) that is 500 high this gives (292, 290). pixelColor() counts image
    // pixels, so the point fits while the device pixel ratio is 1.
    const QPoint beside = column->mapTo(window.get(), QPoint(-8, column->height() / 2));
    EXPECT_EQ(shot.pixelColor(beside), currentTokens().mainScreenBackground) << name.toStdString();
}

// This covers the suite's tests below as well as the one above: GoogleTest pairs parameters with
// tests when the program starts, whatever their order in the source.
INSTANTIATE_TEST_SUITE_P(Looks, WritingScreenShot,
                         screenshotLooks());

// The smallest window (720 by 480) with the side menu open and closed, and the open
// "more" menu at the window's right end, in the application's own title bar.
TEST_P(WritingScreenShot, TheSmallestWindowAndTheMoreMenu)
{
    const auto [language, dark] = GetParam();
    const bool chinese = QString::fromLatin1(language).startsWith(QLatin1String("zh"));
    applyScreenshotLook(language, dark);
    // Set before open(), so that the window built there can get its title bar from this factory.
    // The bar is made without a parent, so whoever calls the factory has to take ownership.
    UiFactories::windowTitleBar.set([](QList<QWidget *> actions, bool showWindowButtons, bool showMaximize,
                                       bool showMoveBar) -> QWidget * {
        return new WindowTitleBar(std::move(actions), showWindowButtons, showMaximize, showMoveBar);
    });
    UiFactories::moveBar.set([]() -> QWidget * { return new MoveBar; });

    const Notebook notebook = putNotebook({.title = chinese ? QStringLiteral("长篇小说") : QStringLiteral("Novels")});
    const Story story = putStory(notebook.id, {.title = chinese ? QStringLiteral("雨夜") : QStringLiteral("Rainy night")});
    putPage(story.id, {.title = chinese ? QStringLiteral("第三章 雨夜") : QStringLiteral("Chapter three"),
                       .content = longPage(chinese), .order = 0, .updated = minutesAgo(1)});
    // The round with the side menu stops at `continue`, so the "more" menu is pictured once per
    // look, without the side menu. Both rounds destroy their window at the end, before the next
    // open().
    for (const bool sideMenuShown : {true, false}) {
        open(DesktopSetting{}, sideMenuShown, QSize(720, 480));
        ASSERT_EQ(screen->view(), WritingScreen::View::editor);
        window->setPalette(currentTheme().palette());
        const QString file = screenshotFile(sideMenuShown ? QStringLiteral("writing_screen_720x480_side_menu")
                                                          : QStringLiteral("writing_screen_720x480_no_side_menu"),
                                            language, dark);
        saveScreenshot(window->grab().toImage(), file, 100);
        expectPictureLooksRight(window.get(), file);
        if (sideMenuShown) {
            window.reset();
            continue;
        }

        auto *more = screen->findChild<PopupMenu *>(QStringLiteral("moreMenu"));
        ASSERT_NE(more, nullptr);
        // A real click on the trigger, so the way from button to open menu is tested too. The
        // events are then processed before the menu's position and size are read.
        QTest::mouseClick(more->trigger(), Qt::LeftButton);
        ASSERT_TRUE(more->isOpen());
        QCoreApplication::processEvents();
        // The window with the pop-up drawn where it stands on the screen (it may reach
        // past the window's edge: the picture grows to hold it).
        QMenu *popup = more->menu();
        // The pop-up is a window of its own and is missing from window->grab(), so its place is
        // worked out from global positions. With the menu at (900, 140) and the window at (200,
        // 100) the offset is (700, 40); a menu 180 wide then widens the picture from 720 to 880.
        const QRect menuRect(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), popup->size());
        const QRect all = QRect(QPoint(0, 0), window->size()).united(menuRect);
        QImage composed(all.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the corners that neither window nor menu covers
        // would show them.
        composed.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&composed);
            // When the menu reaches past the left or top edge, the united rectangle starts at a
            // negative point. With a left edge of -30 the window is drawn at x = 30 and the menu
            // at 0.
            painter.drawImage(-all.topLeft(), window->grab().toImage());
            painter.drawPixmap(menuRect.topLeft() - all.topLeft(), popup->grab());
        }
        const QString menuFile = screenshotFile(QStringLiteral("writing_screen_more_menu"), language, dark);
        saveScreenshot(composed, menuFile);
        expectLooksRight(popup, menuFile);
        more->closeMenu();
        window.reset();
    }
}

// On macOS the window's round caption buttons sit at the top of the side menu, before its
// move bar and toggle button, and the title bar has none.
TEST_P(WritingScreenShot, OnMacOSTheCaptionButtonsLeadTheSideMenu)
{
    const auto [language, dark] = GetParam();
    const bool chinese = QString::fromLatin1(language).startsWith(QLatin1String("zh"));
    applyScreenshotLook(language, dark);
    // The fake system has to be in place before open(), as the window's layout depends on it.
    // TearDown removes it again.
    PlatformLayers::install(
        PlatformLayers{.os = std::make_shared<FakePlatformOs>(PlatformOs::Kind::macos, QStringLiteral("macOS 14"))});
    UiFactories::windowTitleBar.set([](QList<QWidget *> actions, bool showWindowButtons, bool showMaximize,
                                       bool showMoveBar) -> QWidget * {
        return new WindowTitleBar(std::move(actions), showWindowButtons, showMaximize, showMoveBar);
    });
    UiFactories::moveBar.set([]() -> QWidget * { return new MoveBar; });
    const Story story = putStory(QString(), {.title = chinese ? QStringLiteral("雨夜") : QStringLiteral("Rainy night")});
    putPage(story.id, {.title = chinese ? QStringLiteral("第三章 雨夜") : QStringLiteral("Chapter three"),
                       .content = longPage(chinese), .order = 0, .updated = minutesAgo(1)});
    open(DesktopSetting{}, true, QSize(1042, 640));
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    window->setPalette(currentTheme().palette());
    const QImage shot = window->grab().toImage();
    const QString file = screenshotFile(QStringLiteral("writing_screen_macos"), language, dark);
    saveScreenshot(shot, file);
    expectPictureLooksRight(window.get(), file);

    auto *menu = window->findChild<DesktopSideMenu *>();
    ASSERT_NE(menu, nullptr);
    auto *buttons = menu->findChild<MacOSWindowButtons *>();
    ASSERT_NE(buttons, nullptr);
    // Counted over the whole window: a second row in the title bar, beside the one in the side
    // menu, would make it two.
    EXPECT_EQ(window->findChildren<CaptionButtonRow *>().size(), 1) << "none in the title bar";
    const QRect menuRect(menu->mapTo(window.get(), QPoint()), menu->size());
    for (QAbstractButton *button : {buttons->closeButton(), buttons->minimizeButton(), buttons->maximizeButton()}) {
        ASSERT_NE(button, nullptr);
        // Both rectangles are in window coordinates, and contains() asks for the whole button to
        // lie within the menu, not just a part.
        const QRect at(button->mapTo(window.get(), QPoint()), button->size());
        EXPECT_TRUE(menuRect.contains(at));
        // Each circle is drawn in its own colour.
        const QColor drawn = shot.pixelColor(at.center());
        const QColor meant = qobject_cast<MacOSWindowButton *>(button)->color();
        // The differences of the three channels are added up and may reach 24. Drawn (250, 100,
        // 90) for a meant (255, 95, 87) gives 5 + 5 + 3 = 13 and passes; (240, 85, 87) gives 25
        // and fails.
        EXPECT_LE(std::abs(drawn.red() - meant.red()) + std::abs(drawn.green() - meant.green()) +
                      std::abs(drawn.blue() - meant.blue()),
                  24);
    }
}
