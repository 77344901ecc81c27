// Pictures of the font family dialog and the two editor settings fields of fonts and
// backgrounds, in both looks and both languages, written to <build>/screenshots/.
#include "app/core/global/global.h"
#include "app/core/theme/font_registry.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/font/font_family_dialog.h"
#include "app/features/font/styled_font_family_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/setting/widgets/styled_editor_background_field.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "core/platform/platform_services.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "screenshot_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class FontPictures : public WindowPictures {
protected:
    FontPictures() : WindowPictures("fonts", QSize(1042, 640)) {}

    void SetUp() override
    {
        WindowPictures::SetUp();
        if (!ready())
            return;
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
        // The window goes before the fonts it shows, and the fonts before the light look.
        window.reset();
        PlatformServices::reset();
        FontRegistry::reset();
        Global::dataPath.clear();
        WindowPictures::TearDown();
    }

    QTemporaryDir data;
    std::shared_ptr<FontCubit> fonts;
    std::shared_ptr<ProfileCubit> profile;
};

TEST_F(FontPictures, TheFontDialog)
{
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);
        StyledDialog::show(FontFamilyDialog::dialog(fonts.get(), profile.get(), {}));
        delay->advance(std::chrono::milliseconds(FontFamilyDialog::listDelayMs));
        shoot("dialog", look);
        host->dismissAllDialogs();
    }
}

// The two fields as a second machine of the account shows them: the imported font
// and the background picture are chosen, their files are on the other machine.
TEST_F(FontPictures, TheFieldsWhoseFilesAreOnAnotherMachine)
{
    QFile::remove(FontCubit::filePath(QStringLiteral("Custom")));
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look, QSize(300, 340));
        auto *column = new QVBoxLayout(window.get());
        column->addWidget(new StyledFontFamilyField(
            QStringLiteral("Custom"), FontFamilyFieldHolders{.fonts = fonts.get(), .profile = profile.get(), .refreshPage = {}}));
        column->addWidget(new StyledEditorBackgroundField(QStringLiteral("custom"), profile.get()));
        column->addStretch(1);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A small picture: fewer drawn pixels than a whole window's.
        const QString path = QStringLiteral("%1/fonts-missing-files-%2-%3.png")
                                 .arg(dir, QString::fromLatin1(look.name), QString::fromLatin1(look.language));
        saveScreenshot(window->grab().toImage(), path, 150);
        expectPictureLooksRight(window.get(), path);
        window.reset();
    }
}

} // namespace
