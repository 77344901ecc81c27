// Pictures of the font family dialog and the two editor settings fields of fonts and
// backgrounds, in both looks and both languages, written to <build>/screenshots/.
#include "app/core/global/global.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/font_registry.h"
#include "app/core/theme/theme_application.h"
#include "app/features/font/font_cubit.h"
#include "app/features/font/font_family_dialog.h"
#include "app/features/font/styled_font_family_field.h"
#include "app/features/profile/profile_cubit.h"
#include "app/features/setting/widgets/styled_editor_background_field.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "core/platform/platform_services.h"
#include "fakes/manual_delay.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "screenshot_checks.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Look {
    const char *name;
    bool dark;
    const char *language;
    const char *locale;
};
const Look looks[] = {{"light", false, "en", "en_US"}, {"dark", true, "en", "en_US"},
                      {"light", false, "zh", "zh_CN"}, {"dark", true, "zh", "zh_CN"}};

class FontPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << "the x11 group needs an X server (xcb), got "
                       << QGuiApplication::platformName().toStdString();
            GTEST_SKIP() << "needs an X server; run through the x11 test group";
        }
        Motion::scale = 0;
        PlatformServices::setDelay(delay);
        dir = QStringLiteral(VELUMARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        Global::dataPath = data.path();
        // A downloaded font and an imported one (fonts-dejavu-core), chosen: the imported.
        QDir().mkpath(FontCubit::folder());
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
                    FontCubit::filePath(QStringLiteral("HarmonyOS")));
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                    FontCubit::filePath(QStringLiteral("Custom")));
        fonts = std::make_shared<FontCubit>(nullptr);
        ASSERT_TRUE(awaitTask(fonts->loadFont(QStringLiteral("Custom"))));
        profile = std::make_shared<ProfileCubit>(std::make_shared<ScriptedUseCase<Profile, NoParams>>(),
                                                 std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
                                                 std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
        Profile p;
        p.desktopSetting = DesktopSetting{};
        p.desktopSetting->fontFamily = QStringLiteral("Custom");
        p.desktopSetting->editorBackground = QStringLiteral("custom");
        profile->updateProfile(ProfileParams{.profile = p});
    }
    void TearDown() override
    {
        window.reset();
        PlatformServices::reset();
        FontRegistry::reset();
        Global::dataPath.clear();
        Motion::scale = 1;
        applyTheme(DefaultTheme().lightTheme());
    }

    void prepare(const Look &look)
    {
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(look.locale))));
        const DefaultTheme theme;
        applyTheme(look.dark ? theme.darkTheme() : theme.lightTheme());
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        window->resize(1042, 640);
        window->move(0, 0);
        host = new OverlayHost(window.get());
        QCursor::setPos(1275, 795);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void shoot(const QString &scene, const Look &look)
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/fonts-%2-%3-%4.png")
                                 .arg(dir, scene, QString::fromLatin1(look.name), QString::fromLatin1(look.language));
        const QImage picture = window->grab().toImage();
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_GT(sampledPixelsUnlikeTheCorner(picture), 500) << path.toStdString();
    }

    QTemporaryDir data;
    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    std::shared_ptr<FontCubit> fonts;
    std::shared_ptr<ProfileCubit> profile;
    QString dir;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
};

TEST_F(FontPictures, TheFontDialog)
{
    for (const Look &look : looks) {
        prepare(look);
        StyledDialog::show(FontFamilyDialog::dialog(fonts.get(), profile.get(), {}));
        delay->advance(std::chrono::milliseconds(FontFamilyDialog::listDelayMs));
        shoot("dialog", look);
        host->dismissAllDialogs();
    }
}

} // namespace
