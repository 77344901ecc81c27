// Pictures of the settings dialog's five tabs and of the setting panel, in both looks and
// both languages, written to <build>/screenshots/ for a person to look at (the "x11" group).
#include "app/features/setting/setting_fixture.h"

#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/setting/setting_panel.h"
#include "app/l10n/intl.h"
#include "app/widgets/form/validators.h"
#include "app/x11/screenshot_fixture.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Each run starts the app as one signed-in user in one language and one look, opens the settings
// dialog and saves ten pictures: the five tabs, the ends of the two long tabs, two refused
// snapshot intervals and the panel. startIn() has to come first, because it puts the profile, look
// and window in place that shoot() later grabs. shoot() names its files from the same test
// parameters that startIn() reads, so a picture's name and its content agree. Look and language
// are process-wide, so TearDown() puts them back for the next test.
class SettingScreenshot : public SettingFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void TearDown() override
    {
        SettingFixture::TearDown();
        applyTheme(DefaultTheme().lightTheme());
        Intl::resetForTesting();
    }

    void startIn()
    {
        const auto [language, dark] = GetParam();
        // A fixed system and, further down, a fixed app version keep the pictures the same on
        // whatever machine runs them.
        useOs(PlatformOs::Kind::windows, QStringLiteral("Windows 10 build 19045"));
        DesktopSetting s;
        s.fontSize = QStringLiteral("custom");
        s.customFontSize = 18;
        s.snapshotInterval = 600000;
        Profile p;
        p.user.id = QStringLiteral("u1");
        // Chinese and Latin letters in one overlong name put both the font fallback and the
        // shortening of the name into the pictures.
        p.user.username = QStringLiteral("Ada 洛夫莱斯 with a rather long name");
        p.accessToken = QStringLiteral("token");
        p.locale = QString::fromLatin1(language);
        p.hasFirstSynced = true;
        p.authenticated = true;
        p.desktopSetting = s;
        start(p);
        Global::appVersion = QStringLiteral("1.4.2");
        injector.get<ThemeCubit>().changeTheme(dark ? AppThemes::dark : AppThemes::light);
        settle();
    }

    void shoot(const QString &what)
    {
        const auto [language, dark] = GetParam();
        settle();
        const QImage shot = app->window()->grab().toImage();
        // A window that painted nothing would have sampled pixels that all match its corner, so
        // more than 200 differing ones are asked for before the file is written.
        EXPECT_GT(sampledPixelsUnlikeTheCorner(shot), 200) << what.toStdString();
        const QString folder = QStringLiteral(VELUMARK_BINARY_DIR) + QStringLiteral("/screenshots");
        // mkpath() also succeeds when the folder is already there. A failed ASSERT here leaves
        // only shoot(), and the test goes on to its next picture.
        ASSERT_TRUE(QDir().mkpath(folder));
        // The tab "about" in dark English becomes setting_about_en_US_dark.png.
        const QString file = QStringLiteral("%1/setting_%2_%3_%4.png")
                                 .arg(folder, what, QString::fromLatin1(language),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(shot.save(file));
        // The user's long name is shortened on purpose.
        expectPictureLooksRight(app->window(), file, {.mayElide = {QStringLiteral("panelUsername")}});
    }
};

TEST_P(SettingScreenshot, EveryTabAndThePanel)
{
    startIn();
    SettingDialog *dialog = open();
    // The order must follow the dialog's tab indexes, since the loop uses one number for both the
    // tab and the file name.
    const char *const tabs[] = {"editor", "slipbox", "system", "account", "about"};
    const auto scrollToEnd = [dialog](const char *view) {
        auto *area = dialog->findChild<QScrollArea *>(QString::fromLatin1(view));
        ASSERT_NE(area, nullptr) << view;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    };
    for (int i = 0; i < 5; ++i) {
        dialog->selectTab(i);
        shoot(QString::fromLatin1(tabs[i]));
    }
    // The lower part of the two long tabs.
    dialog->selectTab(2);
    scrollToEnd("systemView");
    shoot(QStringLiteral("system_end"));
    dialog->selectTab(0);
    scrollToEnd("editorView");
    shoot(QStringLiteral("editor_end"));
    // A refused interval shows its message.
    auto *interval = field<StyledTextField>(dialog, "snapshotInterval");
    // Real key strokes empty the field, so it reports the change as it would for a user.
    interval->lineEdit()->selectAll();
    QTest::keyClick(interval->lineEdit(), Qt::Key_Backspace);
    toasts();
    shoot(QStringLiteral("editor_refused"));
    // One beyond what the stored count holds names the range, whole beside the narrow field.
    interval->lineEdit()->setText(QStringLiteral("99999999999999999999"));
    // QLineEdit emits textEdited for typing but not for setText(), so the signal is sent by hand.
    Q_EMIT interval->lineEdit()->textEdited(interval->lineEdit()->text());
    toasts();
    auto *message = interval->findChild<QLabel *>(QStringLiteral("snapshotIntervalError"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), FormMessages::range(1, SettingDialog::maxSnapshotMinutes));
    // The text's drawn width must fit in the label, otherwise the message would be cut off.
    EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->width()) << message->width();
    shoot(QStringLiteral("editor_out_of_range"));
    StyledDialog::dismiss();
    settle();

    StyledDialog::show(new SettingPanel, Qt::AlignRight | Qt::AlignVCenter);
    shoot(QStringLiteral("panel"));
}

// Two languages times two looks give four runs.
INSTANTIATE_TEST_SUITE_P(Looks, SettingScreenshot,
                         ::testing::Combine(::testing::Values("zh_CN", "en_US"), ::testing::Bool()));

}  // namespace
