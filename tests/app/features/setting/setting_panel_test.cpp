/*
 * Checks the settings side panel inside a started application, with simulated mouse clicks and
 * grabbed pixels. A test calls openPanel first, which signs a profile in through the base fixture
 * and shows the panel as a dialog at the right edge. After that it drives the panel, the theme
 * cubit or the build configuration, and reads back geometry, theme state, pixels or the addresses
 * handed to urlLauncher.
 */
#include "app/features/setting/setting_fixture.h"

#include "app/core/theme/theme_cubit.h"
#include "app/features/setting/setting_panel.h"
#include "app/features/setting/setting_tab_widgets.h"
#include "core/utils/build_config.h"

#include <QLabel>

namespace {

class SettingPanelTest : public SettingFixture {
protected:
    // Puts the build configuration back before the base takes the application down, because
    // current() hands out one shared object and a test's edited addresses would otherwise carry
    // over into later tests.
    void TearDown() override
    {
        BuildConfig::current() = savedConfig_;
        SettingFixture::TearDown();
    }

    // Starts the application as a signed-in user and shows a new panel over it. start has to come
    // first, as it builds and shows the window the panel is placed in; the closing settle lets the
    // layout finish before positions are read.
    SettingPanel *openPanel(const QString &username = QStringLiteral("ada"))
    {
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.user.username = username;
        p.accessToken = QStringLiteral("token");
        p.locale = QStringLiteral("en_US");
        p.hasFirstSynced = true;
        p.authenticated = true;
        p.desktopSetting = DesktopSetting();
        start(p);
        auto *panel = new SettingPanel;
        StyledDialog::show(panel, Qt::AlignRight | Qt::AlignVCenter);
        settle();
        return panel;
    }

    static QWidget *entry(SettingPanel *panel, const char *name)
    {
        auto *w = panel->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

private:
    // Copied while the test object is constructed, so before a test body edits the configuration.
    BuildConfig savedConfig_ = BuildConfig::current();
};

TEST_F(SettingPanelTest, StandsAtTheRightEdgeAsHighAsTheWindow)
{
    SettingPanel *panel = openPanel();
    const QRect placed(panel->mapTo(app->window(), QPoint(0, 0)), panel->size());
    // QRect::right() is x plus width minus 1, so in a window 1042 pixels wide a flush panel ends
    // at 1041.
    EXPECT_EQ(placed.right(), app->window()->width() - 1);
    EXPECT_EQ(placed.top(), 0);
    EXPECT_EQ(placed.height(), app->window()->height());
    EXPECT_GE(placed.width(), SettingPanel::panelWidth);
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("panelVersion"))->text(), QStringLiteral("V") + Global::appVersion);
}

TEST_F(SettingPanelTest, LongUsernameIsCutOnOneLine)
{
    const QString name = QString(80, QLatin1Char('w'));
    SettingPanel *panel = openPanel(name);
    const QString shown = panel->shownUsername();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), name.size());
    EXPECT_LE(panel->usernameLabel()->fontMetrics().horizontalAdvance(shown), panel->usernameLabel()->width());
    // One line of text plus 4 pixels; a name wrapped onto a second line would make the label
    // taller.
    EXPECT_EQ(panel->usernameLabel()->height(), panel->usernameLabel()->fontMetrics().height() + 4);
}

TEST_F(SettingPanelTest, ThemeSwitchTogglesAndThePanelStays)
{
    SettingPanel *panel = openPanel();
    ThemeCubit &theme = injector.get<ThemeCubit>();
    theme.changeTheme(AppThemes::light);
    settle();
    EXPECT_FALSE(panel->themeSwitch()->isDark());
    QTest::mouseClick(panel->themeSwitch(), Qt::LeftButton);
    EXPECT_EQ(theme.state().theme, AppThemes::dark);
    EXPECT_TRUE(panel->themeSwitch()->isDark());
    QTest::mouseClick(panel->themeSwitch(), Qt::LeftButton);
    EXPECT_EQ(theme.state().theme, AppThemes::light);
    EXPECT_FALSE(panel->themeSwitch()->isDark());
    EXPECT_EQ(host().dialogCount(), 1);
    // A change made elsewhere (the shortcut) moves the switch too.
    theme.toggle();
    // Checked without settle in between: the switch has to follow within the toggle call itself.
    EXPECT_TRUE(panel->themeSwitch()->isDark());
}

// The two dividers stand out from the panel's background in both looks.
TEST_F(SettingPanelTest, DividersShowInBothLooks)
{
    SettingPanel *panel = openPanel();
    const QList<ThinDivider *> dividers = panel->findChildren<ThinDivider *>();
    ASSERT_EQ(dividers.size(), 2);
    for (const AppThemes look : {AppThemes::light, AppThemes::dark}) {
        injector.get<ThemeCubit>().changeTheme(look);
        settle();
        const QImage shot = panel->grab().toImage();
        for (ThinDivider *divider : dividers) {
            const QPoint line = divider->mapTo(panel, QPoint(divider->width() / 2, 0));
            const QColor on = shot.pixelColor(line);
            const QColor beside = shot.pixelColor(line - QPoint(0, 3));
            // Sums the change over the three channels, so a divider 8 steps lighter in each of
            // red, green and blue gives 24 and just passes.
            const int difference = std::abs(on.red() - beside.red()) + std::abs(on.green() - beside.green()) +
                                   std::abs(on.blue() - beside.blue());
            EXPECT_GE(difference, 24) << (look == AppThemes::dark ? "dark" : "light");
        }
    }
}

// The web-link icons of a panel open while the look changes look as in a panel opened
// in the new look.
TEST_F(SettingPanelTest, WebLinkIconsFollowAChangeOfLook)
{
    const auto iconsOf = [](SettingPanel *panel) {
        QList<QImage> shots;
        const QImage shot = panel->grab().toImage();
        for (QWidget *icon : panel->findChildren<QWidget *>(QStringLiteral("webLinkIcon")))
            shots.append(shot.copy(QRect(icon->mapTo(panel, QPoint()), icon->size())));
        return shots;
    };
    SettingPanel *panel = openPanel();
    injector.get<ThemeCubit>().changeTheme(AppThemes::light);
    settle();
    const QList<QImage> light = iconsOf(panel);
    ASSERT_EQ(light.size(), 2);
    injector.get<ThemeCubit>().changeTheme(AppThemes::dark);
    settle();
    const QList<QImage> switched = iconsOf(panel);
    // The first panel goes before the second is shown, so the new one is built wholly under the
    // dark look and can serve as the reference.
    StyledDialog::dismiss();
    settle();
    auto *fresh = new SettingPanel;
    StyledDialog::show(fresh, Qt::AlignRight | Qt::AlignVCenter);
    settle();
    const QList<QImage> dark = iconsOf(fresh);
    ASSERT_EQ(switched.size(), 2);
    ASSERT_EQ(dark.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Without this check, icons that ignore the look would pass the comparison below.
        EXPECT_NE(light[i], dark[i]) << "the two looks draw the icon alike";
        EXPECT_EQ(switched[i], dark[i]) << i;
    }
}

TEST_F(SettingPanelTest, WebEntriesOpenTheBuildsPagesOnly)
{
    BuildConfig::current().feedbackUrl = QStringLiteral("https://feedback.example.org/velumark");
    // Not a web address, so the click on its row must add nothing: the list compared below holds
    // the feedback page alone.
    BuildConfig::current().releaseNotesUrl = QStringLiteral("javascript:alert(1)");
    SettingPanel *panel = openPanel();
    QTest::mouseClick(entry(panel, "feedbackEntry"), Qt::LeftButton);
    QTest::mouseClick(entry(panel, "releaseNotesEntry"), Qt::LeftButton);
    EXPECT_EQ(urlLauncher->opened, QList<QUrl>{QUrl(QStringLiteral("https://feedback.example.org/velumark"))});
    // Changed while the panel is open, so the row has to read the address at the click and not
    // when it was built.
    BuildConfig::current().releaseNotesUrl = QStringLiteral("https://www.example.org/release-notes");
    QTest::mouseClick(entry(panel, "releaseNotesEntry"), Qt::LeftButton);
    EXPECT_EQ(urlLauncher->opened.last(), QUrl(QStringLiteral("https://www.example.org/release-notes")));
    // The theme row has no action of its own: tapping it beside the switch does nothing.
    const AppThemes before = injector.get<ThemeCubit>().state().theme;
    QTest::mouseClick(entry(panel, "themeEntry"), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(injector.get<ThemeCubit>().state().theme, before);
    EXPECT_EQ(host().dialogCount(), 1);
}

}  // namespace
