// Pictures of the zen panel and the sound dialog in both looks and both languages,
// written to <build>/screenshots/ for a person to look at (the "x11" test group).
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/features/audio/audio_registry.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "fakes/ui/fake_audio_backend.h"
#include "fakes/ui/scripted_use_case.h"
#include "screenshot_fixture.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Prepares a shown window, a sound cubit on a fake backend and the factories for the panels. A
// test brings the dialog into the state it wants and then calls save(), which takes the picture
// and checks it.
class ZenAndSoundScreenshot : public UiFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The data path points into the temporary folder, where SoundDialogWithChips puts its
        // sound files, so no real user data is read.
        Global::dataPath = dataDir.path();
        const auto [language, dark] = GetParam();
        applyScreenshotLook(language, dark);
        // The cubit shares `sounds` with the fixture, so a test can still change how the backend
        // behaves after setup, as the one without an audio output does.
        audio = std::make_shared<AudioCubit>(std::make_shared<ScriptedUseCase<DynamicValue, DownloadParams>>(),
                                             sounds);
        injector.registerSingleton(audio);
        audio::registerFactories();
        zen_mode::registerFactories();
        window().setPalette(currentTheme().palette());
        window().setAutoFillBackground(true);
        overlayHost();
        window().show();
    }
    void TearDown() override
    {
        // The fixture lets go of its cubit before the base class tears down, so this reference
        // does not keep it alive beyond that.
        audio.reset();
        UiFixture::TearDown();
        resetScreenshotLook();
    }
    QString save(const QString &what)
    {
        const auto [language, dark] = GetParam();
        // Layout and repaint events still waiting are handled first; otherwise the picture could
        // show the state before the last change.
        processEvents();
        const QString name = screenshotFile(what, language, dark);
        saveScreenshot(window().grab().toImage(), name, 100);
        expectPictureLooksRight(&window(), name);
        return name;
    }

    QTemporaryDir dataDir;
    std::shared_ptr<FakeAudioBackend> sounds = std::make_shared<FakeAudioBackend>();
    std::shared_ptr<AudioCubit> audio;
};

TEST_P(ZenAndSoundScreenshot, ZenPanelWithDimmedLines)
{
    // Four lines, one of them empty, in two scripts: enough for the panel to have lines other than
    // the current one to dim.
    const QString text = QStringLiteral("The rain kept on all night.\n\n雨下了一整夜，窗外的街灯一盏一盏亮着。\n"
                                        "She wrote one line, then another, and did not look back.");
    StyledDialog::show(UiFactories::zenModePanel.make(text, [](TextChange, const QString &) {}, nullptr));
    processEvents();
    save(QStringLiteral("zen_panel"));
}

TEST_P(ZenAndSoundScreenshot, SoundDialogWithChips)
{
    const QString folder = dataDir.path() + QStringLiteral("/white_noises");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : {"rain", "ocean", "fan"}) {
        QFile file(folder + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".mp3"));
        // Opening for writing creates the file, and it closes at the end of each round. Empty
        // files are enough because the backend is a fake.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The sound is switched on and chosen before the dialog is made, so the dialog has to show a
    // state that was there already.
    audio->toggleSoundEffect(true);
    audio->playWhiteNoise(QStringLiteral("ocean"));
    StyledDialog::show(UiFactories::soundEffectDialog.make(), Qt::AlignCenter, currentTokens().dialogMaskDark);
    processEvents();
    // The fixture's delay is moved on by hand instead of waiting, so that what is due within 300
    // ms has happened before the picture.
    delay->advance(300ms);
    save(QStringLiteral("sound_dialog"));
}

// Switched on without an audio output: the switch stays off and a toast says why.
TEST_P(ZenAndSoundScreenshot, SoundDialogWithoutAnAudioOutput)
{
    // Set before the click below, since that is when the cubit tries to switch the sound on.
    sounds->noOutput = QStringLiteral("no audio output device");
    StyledDialog::show(UiFactories::soundEffectDialog.make(), Qt::AlignCenter, currentTokens().dialogMaskDark);
    processEvents();
    delay->advance(300ms);
    auto *keys = overlayHost().topDialog()->findChild<StyledSwitchField *>(QStringLiteral("soundEffect"));
    ASSERT_NE(keys, nullptr);
    QTest::mouseClick(keys->control(), Qt::LeftButton);
    processEvents();
    auto *toast = qobject_cast<StyledToast *>(overlayHost().currentToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->message(), VeluLocalizations().soundCannotPlay());
    EXPECT_FALSE(keys->control()->isOn());
    save(QStringLiteral("sound_dialog_no_output"));
    // The toast shows whole inside the window.
    const QRect at(toast->mapTo(&window(), QPoint()), toast->size());
    EXPECT_TRUE(window().rect().contains(at));
}

INSTANTIATE_TEST_SUITE_P(Looks, ZenAndSoundScreenshot,
                         screenshotLooks());

} // namespace
