/*
 * Drives the sound dialog with mouse clicks and checks what reaches the AudioCubit, the fake
 * backend, the scripted download and the toasts. Most tests arrange files or failures first, call
 * open(), click a switch or chip, and then read the cubit's state and the overlay host. Time
 * stands still until a test calls delay->advance(): 300 ms ends the check of the chips, two
 * seconds end the wait after a download. Events queued by a click or a closed dialog need
 * processEvents() before the result is looked at.
 */
#include "audio_fixture.h"

#include "app/core/di/ui_factories.h"
#include "app/features/audio/audio_registry.h"
#include "app/features/audio/widgets/sound_effect_dialog.h"
#include "app/features/audio/widgets/white_noise_field.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"

#include <QAbstractButton>
#include <QTest>
#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Puts the fixture's cubit into the injector, so that the dialog, the editor's sound slots and the
// test all work on the same state.
class SoundDialogTest : public AudioFixture {
protected:
    void SetUp() override
    {
        // Has to come first, as it creates the cubit that is registered below.
        AudioFixture::SetUp();
        Global::isOnline = true;
        injector.registerSingleton(audio);
        audio::registerFactories();
        overlayHost();
        window().show();
    }

    // Opens the sound dialog as the writing screen does, with the chips listed.
    WhiteNoiseField *open()
    {
        // Made through the registered factory, so the registration is tested along with the
        // dialog.
        StyledDialog::show(UiFactories::soundEffectDialog.make());
        processEvents();
        auto *field = overlayHost().topDialog()->findChild<WhiteNoiseField *>();
        EXPECT_TRUE(field);
        EXPECT_TRUE(field->isInitializing()) << "the chips are checked first";
        delay->advance(300ms);
        EXPECT_FALSE(field->isInitializing());
        // The field belongs to the dialog's widget tree, so the pointer must not be used once that
        // dialog is closed.
        return field;
    }
    // Answers yes to the question on top. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    void confirmTopDialog()
    {
        auto *confirm = qobject_cast<ConfirmDialog *>(overlayHost().topDialog());
        ASSERT_TRUE(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        processEvents();
    }
    QString toast() const
    {
        // The cast is needed because overlayHost() is not const. An empty string means that no
        // styled toast is up.
        auto *t = qobject_cast<StyledToast *>(const_cast<SoundDialogTest *>(this)->overlayHost().currentToast());
        return t ? t->message() : QString();
    }
    ToastType toastType() const
    {
        auto *t = qobject_cast<StyledToast *>(const_cast<SoundDialogTest *>(this)->overlayHost().currentToast());
        // Info is also the answer when there is no toast, so check toast() along with it.
        return t ? t->type() : ToastType::info;
    }
};

TEST_F(SoundDialogTest, TheKeySoundSwitchTurnsKeySoundsOnAndOff)
{
    open();
    auto *keys = overlayHost().topDialog()->findChild<StyledSwitchField *>(QStringLiteral("soundEffect"));
    ASSERT_TRUE(keys);
    EXPECT_FALSE(keys->control()->isOn());
    QTest::mouseClick(keys->control(), Qt::LeftButton);
    EXPECT_TRUE(audio->state().isSoundEffectOn);
    // The slot the editor asks must give the same answer as the cubit's state.
    EXPECT_TRUE(UiFactories::keySoundsOn.make());
    QTest::mouseClick(keys->control(), Qt::LeftButton);
    EXPECT_FALSE(audio->state().isSoundEffectOn);
}

// Typing in an editor through the sound slots, as the editor asks them.
TEST_F(SoundDialogTest, TypingPlaysKeySoundsOnlyWhileTheyAreOn)
{
    Rozedizeru editor(false, QString(), QStringLiteral("system"), QStringLiteral("medium"), [] {});
    editor.editor()->resize(400, 300);
    editor.editor()->show();
    RozedizeruTextField *field = editor.editor()->textField();
    QTest::keyClicks(field, QStringLiteral("a b"));
    QTest::keyClick(field, Qt::Key_Return);
    // The same keys as in the second half, so the switch is the only difference between none and
    // six plays.
    EXPECT_TRUE(backend->plays().isEmpty()) << "off plays nothing";

    audio->toggleSoundEffect(true);
    QTest::keyClicks(field, QStringLiteral("a b"));
    QTest::keyClick(field, Qt::Key_Return);
    const QString key = QStringLiteral("key_down_player play qrc:/sounds/keydown.wav");
    const QString space = QStringLiteral("space_player play qrc:/sounds/space.wav");
    const QString enter = QStringLiteral("enter_player play qrc:/sounds/enter.wav");
    // Four keys give six plays: a gives key, the blank gives space and key, b gives key, and
    // Return gives enter and key.
    EXPECT_EQ(backend->plays(), (QStringList{key, space, key, key, enter, key}));
}

TEST_F(SoundDialogTest, TheSwitchStaysOffWithoutTheWhiteNoisesFile)
{
    WhiteNoiseField *field = open();
    // No file was put into the folder, so the click is refused and the switch must not stay on.
    QTest::mouseClick(field->toggle(), Qt::LeftButton);
    EXPECT_FALSE(field->toggle()->isOn());
    EXPECT_EQ(audio->state().status, AudioStatus::stopped);
    EXPECT_TRUE(backend->plays().isEmpty());
    EXPECT_FALSE(field->chip(QStringLiteral("rain"))->isAvailable());
    EXPECT_EQ(toast(), VeluLocalizations().whiteNoiseNotDownloaded());
}

TEST_F(SoundDialogTest, WithoutAnAudioOutputNoSoundTurnsOnAndAToastSaysWhy)
{
    backend->noOutput = QStringLiteral("no audio output device");
    // Both files are there, so the missing output is the only thing that can refuse the switch or
    // the chip.
    putWhiteNoise(QStringLiteral("rain"));
    putWhiteNoise(QStringLiteral("ocean"));
    WhiteNoiseField *field = open();
    QObject context;
    QList<bool> active;
    // The slot returns the present value and reports later changes to the callback, so `active`
    // holds changes only.
    EXPECT_FALSE(UiFactories::listenSoundsActive.make(&context, [&](bool on) { active.append(on); }));
    auto *keys = overlayHost().topDialog()->findChild<StyledSwitchField *>(QStringLiteral("soundEffect"));
    ASSERT_TRUE(keys);

    // The three ways to start a sound from this dialog: the key sound switch, the white noise
    // switch and a chip.
    const std::function<void()> switchOn[] = {
        [&] { QTest::mouseClick(keys->control(), Qt::LeftButton); },
        [&] { QTest::mouseClick(field->toggle(), Qt::LeftButton); },
        [&] { QTest::mouseClick(field->chip(QStringLiteral("ocean")), Qt::LeftButton); },
    };
    for (const auto &turnOn : switchOn) {
        turnOn();
        processEvents();
        EXPECT_EQ(toast(), VeluLocalizations().soundCannotPlay());
        EXPECT_EQ(toastType(), ToastType::fail);
        // Lets the toast run out, so that the next round has to raise its own and cannot pass on
        // the old one.
        delay->advance(5000ms);
        processEvents();
        EXPECT_EQ(toast(), QString()) << "said once";
    }
    EXPECT_FALSE(keys->control()->isOn());
    EXPECT_FALSE(field->toggle()->isOn());
    EXPECT_FALSE(audio->state().isSoundEffectOn);
    EXPECT_EQ(audio->state().status, AudioStatus::stopped);
    EXPECT_TRUE(active.isEmpty()) << "the speaker never turns mint";
    EXPECT_TRUE(backend->plays().isEmpty());

    // Once there is an output, the same switch works.
    backend->noOutput.clear();
    QTest::mouseClick(keys->control(), Qt::LeftButton);
    EXPECT_TRUE(audio->state().isSoundEffectOn);
    // One change from off to on; the three refused attempts reported nothing, not even a short on
    // and off.
    EXPECT_EQ(active, QList<bool>{true});
}

TEST_F(SoundDialogTest, ADownloadedWhiteNoisePlaysInALoopFromItsChip)
{
    putWhiteNoise(QStringLiteral("rain"));
    putWhiteNoise(QStringLiteral("ocean"));
    WhiteNoiseField *field = open();
    // Rain is the choice in a fresh state, so its chip is selected before anything plays.
    EXPECT_TRUE(field->chip(QStringLiteral("rain"))->isSelected());
    EXPECT_TRUE(field->chip(QStringLiteral("ocean"))->isAvailable());
    EXPECT_FALSE(field->chip(QStringLiteral("train"))->isAvailable());

    QTest::mouseClick(field->toggle(), Qt::LeftButton);
    EXPECT_TRUE(field->toggle()->isOn());
    QTest::mouseClick(field->chip(QStringLiteral("ocean")), Qt::LeftButton);
    // Only the end is compared, because the data folder has a different path in each run.
    EXPECT_TRUE(backend->plays().last().endsWith(QStringLiteral("/white_noises/ocean.mp3 loop")));
    EXPECT_EQ(audio->state().status, AudioStatus::playing);
    EXPECT_TRUE(field->chip(QStringLiteral("ocean"))->isSelected());
    EXPECT_FALSE(field->chip(QStringLiteral("rain"))->isSelected());
    EXPECT_TRUE(field->toggle()->isOn());

    // The button colour of the writing screen follows whether sounds are active.
    QObject context;
    QList<bool> active;
    // True at once, since the white noise is already playing when the listener is added.
    EXPECT_TRUE(UiFactories::listenSoundsActive.make(&context, [&](bool on) { active.append(on); }));
    QTest::mouseClick(field->toggle(), Qt::LeftButton);
    EXPECT_EQ(audio->state().status, AudioStatus::stopped);
    // Key sounds are off in this test, so stopping the white noise leaves no sound active and one
    // change is reported.
    EXPECT_EQ(active, QList<bool>{false});
}

TEST_F(SoundDialogTest, DownloadingAskesFirstThenPlaysTheNewWhiteNoise)
{
    downloadsWrite();
    WhiteNoiseField *field = open();
    QTest::mouseClick(field->chip(QStringLiteral("train")), Qt::LeftButton);
    // The question lies on top of the sound dialog, which stays open below it.
    ASSERT_EQ(overlayHost().dialogCount(), 2);
    EXPECT_EQ(qobject_cast<ConfirmDialog *>(overlayHost().topDialog())->message(),
              VeluLocalizations().whiteNoiseDownloadConfirm());
    EXPECT_TRUE(download->calls.isEmpty()) << "nothing before the confirmation";
    confirmTopDialog();
    EXPECT_EQ(download->calls.size(), 1);
    // The scripted download has already answered, yet the overlay stays up for the two seconds
    // that follow it.
    EXPECT_TRUE(overlayHost().isLoadingShown());
    EXPECT_EQ(overlayHost().loadingMessage(), VeluLocalizations().downloading() + QStringLiteral("..."));

    delay->advance(2s);
    EXPECT_FALSE(overlayHost().isLoadingShown());
    EXPECT_EQ(toast(), VeluLocalizations().downloadSuccess());
    EXPECT_EQ(toastType(), ToastType::success);
    EXPECT_EQ(audio->state().whiteNoise, QStringLiteral("train"));
    EXPECT_EQ(audio->state().status, AudioStatus::playing);
    delay->advance(300ms);
    // Looked up again after a further 300 ms for checking the chips, so the test does not depend
    // on the old field surviving the download.
    field = overlayHost().topDialog()->findChild<WhiteNoiseField *>();
    EXPECT_TRUE(field->chip(QStringLiteral("train"))->isAvailable());
    EXPECT_TRUE(field->chip(QStringLiteral("train"))->isSelected());
}

TEST_F(SoundDialogTest, OfflineRefusedAndFailedDownloadsSayWhyAndLeaveNoFile)
{
    const VeluLocalizations l10n;
    // Each row breaks one step and names the toast it must give. A failed and a thrown download
    // share the text but differ in the toast type.
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString toast;
        ToastType type;
        // Whether the download is called at all: being offline or having no writable folder is
        // found out before it.
        bool fetched;
    } cases[] = {
        {"offline", [] { Global::isOnline = false; }, l10n.deviceOffline(), ToastType::info, false},
        {"the download fails",
         [this] { download->queue(DataResponse<DynamicValue>::fail()); }, l10n.downloadError(),
         ToastType::fail, true},
        {"the download throws", [this] { download->throwNext(std::runtime_error("broken")); },
         l10n.downloadError(), ToastType::info, true},
        {"the storage cannot be written",
         [this] {
             // A file where the folder of the white noises should be.
             QDir(dataDir.path() + QStringLiteral("/white_noises")).removeRecursively();
             // With a plain file of that name in the way the folder cannot be created. The file
             // stays on disk after `blocker` closes, until the loop removes it.
             QFile blocker(dataDir.path() + QStringLiteral("/white_noises"));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         l10n.storagePermission(), ToastType::info, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the offline row, and has to run before arrange(), which may switch it off again.
        Global::isOnline = true;
        download->calls.clear();
        c.arrange();
        WhiteNoiseField *field = open();
        QTest::mouseClick(field->chip(QStringLiteral("bird")), Qt::LeftButton);
        confirmTopDialog();
        EXPECT_EQ(download->calls.isEmpty(), !c.fetched);
        // No time was advanced since the click, so a failure must take the overlay down without
        // the two seconds of a success.
        EXPECT_FALSE(overlayHost().isLoadingShown());
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(toastType(), c.type);
        EXPECT_FALSE(QFile::exists(AudioCubit::whiteNoisePath(QStringLiteral("bird"))));
        EXPECT_FALSE(field->chip(QStringLiteral("bird"))->isAvailable());
        EXPECT_EQ(audio->state().status, AudioStatus::stopped);
        overlayHost().dismissAllDialogs();
        // Removes the blocking file of the last row. In the other rows white_noises is a folder or
        // absent, and QFile::remove() leaves a folder alone.
        QFile::remove(dataDir.path() + QStringLiteral("/white_noises"));
        for (int i = 0; i < 3; ++i) { // the toast goes
            delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
            processEvents();
        }
        // The next row may expect the same text, so a toast left over from this one would hide a
        // missing one.
        ASSERT_FALSE(overlayHost().currentToast());
    }
}

// Escape closes the dialog while it waits: the waits end without touching it.
TEST_F(SoundDialogTest, ClosingTheDialogDuringAWaitResumesNothingOfIt)
{
    downloadsWrite();
    // Closed while the chips are being checked.
    StyledDialog::show(UiFactories::soundEffectDialog.make());
    // Closed before any time has passed, so the 300 ms wait is still pending and only runs out
    // afterwards, with its dialog gone.
    StyledDialog::dismiss();
    processEvents();
    delay->advance(300ms);

    // Closed during the download, then during the two seconds after it.
    for (const bool duringDownload : {true, false}) {
        SCOPED_TRACE(duringDownload ? "during the download" : "after the download");
        WhiteNoiseField *field = open();
        if (duringDownload)
            download->hold();
        // Two different names, so a file written in the first round cannot spare the second one
        // its download.
        QTest::mouseClick(field->chip(duringDownload ? QStringLiteral("fan") : QStringLiteral("dryer")), Qt::LeftButton);
        confirmTopDialog();
        StyledDialog::dismiss();
        processEvents();
        // One dismiss is enough, as the question closed itself when it was confirmed.
        ASSERT_EQ(overlayHost().dialogCount(), 0);
        if (duringDownload)
            download->releaseAll();
        // The same two waits a successful download goes through. Anything still resuming for the
        // closed dialog would show up as an overlay or a playing sound below.
        delay->advance(2s);
        delay->advance(300ms);
        processEvents();
        EXPECT_FALSE(overlayHost().isLoadingShown()) << "the loading overlay never stays";
        EXPECT_EQ(audio->state().status, AudioStatus::stopped) << "nothing starts for a closed dialog";
    }
}

} // namespace
