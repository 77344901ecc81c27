// The main scaffold: the layout chosen by the route, the custom background read by its
// content, the side menu's animation curve and the marathon strip.
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/editor_background.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/shell/scaffold/desktop_main_scaffold.h"
#include "app/shell/scaffold/side_menu_animation.h"
#include "app/shell/side_menu/desktop_side_menu.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/shell/window/move_bar.h"
#include "app/shell/window/window_buttons.h"
#include "app/shell/window/window_title_bar.h"
#include "app/widgets/button/hover_icon_button.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/ui/ui_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Builds the scaffold over a temporary data folder, with simple pieces plugged into the shared
// UiFactories slots. A test that needs a profile or a picture sets it up before make, so that the
// scaffold finds it while it is being built.
class ScaffoldTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        UiFactories::pageTree.set([] { return new QWidget; });
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder.
        ASSERT_TRUE(data.isValid());
        Global::dataPath = data.path();
    }
    void TearDown() override
    {
        // The scaffold goes first, while the factories and the data path it was built with are
        // still set.
        scaffold.reset();
        UiFactories::pageTree.set({});
        UiFactories::currentLocation.set({});
        // The marathon tests store a lambda that refers to a local variable of theirs; emptying
        // the slot keeps a later test from calling it.
        UiFactories::bindMarathonGoal.set({});
        UiFactories::marathonStartCount.set({});
        Global::dataPath.clear();
        UiFixture::TearDown();
    }

    // Registers a profile cubit with the given background setting and a side menu cubit. The
    // second is built from the injector, which by then already holds the first. A test that needs
    // another setting takes a ScopedInjector first.
    void registerProfile(const QString &editorBackground)
    {
        auto profiles = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(),
                                                       std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
                                                       std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
        Profile profile;
        profile.desktopSetting = DesktopSetting{.editorBackground = editorBackground};
        profiles->updateProfile(ProfileParams{.profile = profile});
        Injector::instance().registerSingleton(profiles);
        Injector::instance().registerSingleton(std::make_shared<SideMenuCubit>(Injector::instance(), true));
    }

    void make(const QString &location, bool hasSideMenu = true)
    {
        // The location is captured by value, so the factory can still be asked after make has
        // returned.
        UiFactories::currentLocation.set([location] { return location; });
        // The new scaffold is built before the assignment destroys an earlier one, so for a moment
        // both exist. Tests that must not have them overlap reset the pointer themselves.
        scaffold = std::make_unique<DesktopMainScaffold>(new QWidget, hasSideMenu, nullptr, true);
        scaffold->resize(800, 500);
        scaffold->show();
        processEvents();
    }

    void writeBackground(const QByteArray &bytes)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("backgrounds")));
        // The name stays custom.png whatever the bytes hold. Opening for writing truncates, so a
        // second call replaces the earlier picture, and the file is closed on return, before make
        // reads it.
        QFile file(data.path() + QStringLiteral("/backgrounds/custom.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray jpegOf(QColor color)
    {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Even at quality 100 JPEG may shift a colour slightly, so the tests check its pixels
        // against ranges and not exact values.
        image.save(&buffer, "JPG", 100);
        return bytes;
    }

    // The folder and its files are removed with the fixture object, after TearDown has cleared
    // Global::dataPath.
    QTemporaryDir data;
    std::unique_ptr<DesktopMainScaffold> scaffold;
};

} // namespace

TEST_F(ScaffoldTest, CompactRoutesHaveNoSideMenuAndNoBackground)
{
    // Setting and picture are in place for every row, so where the picture does not show, the
    // layout is the reason.
    registerProfile(QStringLiteral("custom"));
    writeBackground(jpegOf(Qt::red));
    const struct {
        const char *location;
        bool compact;
    } table[] = {{"/login", true}, {"/first-sync", true}, {"/slip-box/card-float", true}, {"/writing", false}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.location);
        make(QString::fromLatin1(row.location), !row.compact);
        EXPECT_EQ(scaffold->isCompact(), row.compact);
        EXPECT_EQ(scaffold->sideMenu() == nullptr, row.compact);
        EXPECT_EQ(scaffold->sideMenuStrip()->isVisible(), !row.compact);
        // The picture shows only behind the full layout.
        const QColor middle = scaffold->grab().toImage().pixelColor(scaffold->mainScreen()->geometry().center());
        // Pure red (255, 0, 0) passes both bounds; a white pixel fails on its green of 255.
        EXPECT_EQ(middle.red() > 200 && middle.green() < 60, !row.compact) << middle.name().toStdString();
    }
}

TEST_F(ScaffoldTest, TheBackgroundFileIsReadByItsContent)
{
    const struct {
        const char *name;
        const char *setting;
        QByteArray bytes;  // empty: no file
        bool shown;
    } table[] = {
        {"a JPEG under the PNG name", "custom", jpegOf(Qt::blue), true},
        {"a file that is no picture", "custom", QByteArray("not a picture at all"), false},
        {"no file", "custom", QByteArray(), false},
        {"the default setting", "default", jpegOf(Qt::blue), false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // Clears the previous row's picture; otherwise the "no file" row would still find one.
        QFile::remove(data.path() + QStringLiteral("/backgrounds/custom.png"));
        if (!row.bytes.isEmpty())
            writeBackground(row.bytes);
        // Gives the row an injector of its own, since each row registers its cubits anew with its
        // own setting.
        ScopedInjector fresh;
        registerProfile(QString::fromLatin1(row.setting));
        make(QStringLiteral("/writing"));
        EXPECT_EQ(!scaffold->backgroundPath().isEmpty(), row.shown);
        // The side menu keeps a background path of its own, which has to agree with the
        // scaffold's.
        EXPECT_EQ(!scaffold->sideMenu()->backgroundPath().isEmpty(), row.shown);
        // Without a picture the main screen is opaque in its own colour.
        const QColor middle = scaffold->grab().toImage().pixelColor(scaffold->mainScreen()->geometry().center());
        EXPECT_EQ(middle.blue() > 200 && middle.red() < 60, row.shown) << middle.name().toStdString();
        // Destroyed before `fresh` goes out of scope, so the scaffold never outlives the injector
        // whose cubits it was built with.
        scaffold.reset();
    }
}

TEST(SideMenuAnimationCurve, StripWidensFirstAndTheContentSlidesInLast)
{
    EXPECT_DOUBLE_EQ(SideMenuAnimation::stripWidth(0), 0);
    EXPECT_DOUBLE_EQ(SideMenuAnimation::stripWidth(1), 300);
    EXPECT_NEAR(SideMenuAnimation::stripWidth(0.5), 150, 0.5);
    EXPECT_DOUBLE_EQ(SideMenuAnimation::contentOffset(1), 0);
    // Halfway the strip is half open but the content is still far outside it.
    EXPECT_NEAR(SideMenuAnimation::contentOffset(0.5), -300 * 0.5 * (1 + 150) / 2, 1);
    // The value at 0.5 works out to -150 * 75.5 = -11325. From there the content closes in: at
    // 0.75 it is still more than a full strip width (300) away, at 0.99 less than 100.
    EXPECT_LT(SideMenuAnimation::contentOffset(0.75), -300);
    EXPECT_GT(SideMenuAnimation::contentOffset(0.99), -100);
}

TEST_F(ScaffoldTest, MarathonStripShowsWordsOverTheGoal)
{
    // Receives the callback that the scaffold hands to the binder; calling it plays a change of
    // the marathon's state. It is non-empty after make only if the scaffold bound itself while
    // being built.
    std::function<void(int, bool)> apply;
    UiFactories::bindMarathonGoal.set([&](QObject *, std::function<void(int, bool)> a) { apply = std::move(a); });
    make(QStringLiteral("/writing"));
    ASSERT_TRUE(apply);
    MarathonProgressStrip *strip = scaffold->marathonStrip();
    // No start count is registered here, so words count from 0: 250 of 500 gives 0.5, and 600 of
    // 500 would be 1.2 but is capped at 1.0. A marathon that is not started hides the strip and
    // reads 0.
    const struct {
        int goal;
        bool started;
        int words;
        bool shown;
        qreal progress;
    } table[] = {
        {500, true, 250, true, 0.5},
        {500, true, 600, true, 1.0},
        {500, false, 250, false, 0},
        {0, true, 250, false, 0},  // no goal: the state is ignored, the strip stays as it was
    };
    for (const auto &row : table) {
        strip->setWordCount(row.words);
        // Puts the strip into a known hidden state first, so that "stays as it was" has a definite
        // value to check whatever row came before.
        if (row.goal == 0)
            apply(500, false);
        apply(row.goal, row.started);
        EXPECT_EQ(strip->isVisible(), row.shown) << row.goal << row.started;
        EXPECT_DOUBLE_EQ(strip->progress(), row.progress);
        if (row.shown) {
            EXPECT_EQ(strip->height(), 2);
        }
    }
}

TEST_F(ScaffoldTest, MarathonStripCountsOnlyTheWordsWrittenSinceTheStart)
{
    std::function<void(int, bool)> apply;
    UiFactories::bindMarathonGoal.set([&](QObject *, std::function<void(int, bool)> a) { apply = std::move(a); });
    // The two counts differ so that the result shows which one is taken: 350 words give (350 -
    // 100) / 500 = 0.5, while a start of 130 would give 0.44.
    UiFactories::marathonStartCount.set([](bool withPunctuation) { return withPunctuation ? 130 : 100; });
    make(QStringLiteral("/writing"));
    ASSERT_TRUE(apply);
    MarathonProgressStrip *strip = scaffold->marathonStrip();
    strip->setWordCount(100);
    apply(500, true);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_DOUBLE_EQ(strip->progress(), 0);
    strip->setWordCount(350);
    EXPECT_DOUBLE_EQ(strip->progress(), 0.5);
    // 40 - 100 is -60, which must be held at 0 and not become a negative progress.
    strip->setWordCount(40);  // fewer words than at the start
    EXPECT_DOUBLE_EQ(strip->progress(), 0);
}

TEST_F(ScaffoldTest, OnMacOSTheCaptionButtonsSitInTheSideMenu)
{
    // Supplies real title bars, which the cast to WindowTitleBar and the look at its caption
    // buttons below rely on.
    UiFactories::windowTitleBar.set([](QList<QWidget *> actions, bool showWindowButtons, bool showMaximize,
                                       bool showMoveBar) -> QWidget * {
        return new WindowTitleBar(std::move(actions), showWindowButtons, showMaximize, showMoveBar);
    });
    UiFactories::moveBar.set([]() -> QWidget * { return new MoveBar; });
    registerProfile(QString());  // the side menu stored as shown
    const struct {
        PlatformOs::Kind os;
        bool inSideMenu;
    } table[] = {{PlatformOs::Kind::macos, true}, {PlatformOs::Kind::linux_, false}};
    for (const auto &row : table) {
        SCOPED_TRACE(int(row.os));
        // Set before make, because the place of the caption buttons is settled while the scaffold
        // is built.
        useOs(row.os);
        make(QStringLiteral("/writing"));
        auto *bar = qobject_cast<WindowTitleBar *>(scaffold->titleBar());
        ASSERT_NE(bar, nullptr);
        DesktopSideMenu *menu = scaffold->sideMenu();
        ASSERT_NE(menu, nullptr);
        // The search goes through all levels of the menu, so a button row nested anywhere inside
        // it is found.
        const QList<CaptionButtonRow *> inMenu = menu->findChildren<CaptionButtonRow *>();
        if (!row.inSideMenu) {
            EXPECT_TRUE(inMenu.isEmpty());
            EXPECT_NE(bar->windowButtons(), nullptr);
            continue;
        }
        // Together with the size of 1 below: the buttons exist once, in the menu, and not a second
        // time in the bar.
        EXPECT_EQ(bar->windowButtons(), nullptr);
        ASSERT_EQ(inMenu.size(), 1);
        CaptionButtonRow *buttons = inMenu.first();
        EXPECT_NE(qobject_cast<MacOSWindowButtons *>(buttons), nullptr);
        for (QAbstractButton *button : {buttons->closeButton(), buttons->minimizeButton(), buttons->maximizeButton()}) {
            ASSERT_NE(button, nullptr);
            // Asks whether the button would show if the menu does, so the menu's own visibility at
            // this moment plays no part.
            EXPECT_TRUE(button->isVisibleTo(menu));
            // Whole inside the menu's first row, 16 from its left edge or further.
            const QRect at(button->mapTo(menu, QPoint()), button->size());
            EXPECT_TRUE(menu->rect().contains(at));
            EXPECT_GE(at.left(), 16);
        }
        // Both points are mapped to the menu, since x() alone is relative to each widget's own
        // parent.
        EXPECT_LT(buttons->closeButton()->mapTo(menu, QPoint()).x(), menu->toggleButton()->mapTo(menu, QPoint()).x());
    }
}

// The tool icons of the title bar keep their contrast on a custom picture: a light
// picture under the dark look's light icons gets a veil; where the picture gives the
// contrast by itself (the light look's dark icons on it) it shows as it is.
TEST_F(ScaffoldTest, TheTitleBarsIconsKeepTheirContrastOnThePicture)
{
    registerProfile(QStringLiteral("custom"));
    // The veil depends on the pairing and not on the picture alone: the same light picture is
    // veiled under the dark look and left as it is under the light one, where a dark picture needs
    // the veil.
    const struct {
        const char *name;
        bool dark;
        QColor picture;
        bool veiled;
    } table[] = {
        {"dark look, light picture", true, QColor(0xF4, 0xF1, 0xE8), true},
        {"light look, light picture", false, QColor(0xF4, 0xF1, 0xE8), false},
        {"light look, dark picture", false, QColor(0x20, 0x24, 0x30), true},
    };
    // Gives widths of 64, 65 and 66. Rows may be written so close together that the file time
    // alone would not tell them apart.
    int width = 64;
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        applyTheme(row.dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        // Each picture of a size of its own: the reader knows a file by its size and time.
        QImage picture(width++, 40, QImage::Format_RGB32);
        picture.fill(row.picture);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // PNG is lossless, so the exact colour comparison below is not disturbed by the encoding.
        picture.save(&buffer, "PNG");
        writeBackground(png);
        make(QStringLiteral("/writing"));
        QWidget *bar = scaffold->titleBar();
        ASSERT_NE(bar, nullptr);
        const QImage shot = scaffold->grab().toImage();
        // A point of the bar that holds no button: its left end, in the moving area.
        const QPoint inBar = bar->mapTo(scaffold.get(), QPoint(bar->width() / 2, 2));
        const QColor drawn = shot.pixelColor(inBar);
        EXPECT_GE(editor_background::contrastRatio(currentTokens().iconColor, drawn), 3.0) << drawn.name().toStdString();
        const QColor below = shot.pixelColor(scaffold->mainScreen()->geometry().center());
        // The picture is one solid colour, so the main screen's centre serves as the reference: a
        // bar pixel that differs from it has been veiled.
        EXPECT_EQ(drawn != below, row.veiled) << drawn.name().toStdString() << " " << below.name().toStdString();
        scaffold.reset();
    }
    // The applied look reaches beyond this fixture's scaffold. The last row already ends on the
    // light one; this keeps it so when rows are added or reordered.
    applyTheme(DefaultTheme().lightTheme());
}
