/*
 * Checks AudioCubit against a recording backend and a scripted download, then QtAudioBackend with
 * its real players. A cubit test prepares files in the data folder or the backend's noOutput,
 * calls the cubit, and compares the returned refusal, state() and the backend's log, of which
 * plays() leaves out the stops. The real players report their outcome after the call, so those
 * tests run the event loop themselves, and where the time is not known they wait under a deadline.
 */
#include "app/features/audio/audio_fixture.h"

#include "app/core/platform/audio_backend.h"
#include "support/async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

using AudioCubitTest = AudioFixture;

TEST_F(AudioCubitTest, PlayersAreMadeOnceAndEachKeySoundRestartsItsOwn)
{
    // Read before the first sound: the four players come from the cubit's construction in SetUp,
    // in this order.
    EXPECT_EQ(backend->made, (QStringList{QStringLiteral("white_noise_player"), QStringLiteral("key_down_player"),
                                         QStringLiteral("space_player"), QStringLiteral("enter_player")}));
    audio->playKeydown();
    audio->playSpace();
    audio->playEnter();
    audio->playKeydown();
    // The whole log is compared, so each play must have a stop of the same player right before it.
    // That is what lets a key struck again cut its own sound short while the other players go on.
    EXPECT_EQ(backend->log, (QStringList{
                                QStringLiteral("key_down_player stop"),
                                QStringLiteral("key_down_player play qrc:/sounds/keydown.wav"),
                                QStringLiteral("space_player stop"),
                                QStringLiteral("space_player play qrc:/sounds/space.wav"),
                                QStringLiteral("enter_player stop"),
                                QStringLiteral("enter_player play qrc:/sounds/enter.wav"),
                                QStringLiteral("key_down_player stop"),
                                QStringLiteral("key_down_player play qrc:/sounds/keydown.wav"),
                            }));
    EXPECT_EQ(audio->state(), AudioState{}) << "key sounds change no state";
}

TEST_F(AudioCubitTest, KeySoundsSwitchToTheValueOrTheOtherWay)
{
    // The steps share one cubit, so each starts from the state the last one left. With no value
    // the switch flips, off to on to off; with a value it takes that value, and a repeated true
    // stays on.
    const struct {
        std::optional<bool> given;
        bool expected;
    } steps[] = {{std::nullopt, true}, {std::nullopt, false}, {true, true}, {true, true}, {false, false}};
    for (const auto &step : steps) {
        audio->toggleSoundEffect(step.given);
        EXPECT_EQ(audio->state().isSoundEffectOn, step.expected);
    }
    // The white noise half of the state keeps its initial values, stopped and rain.
    EXPECT_EQ(audio->state().status, AudioStatus::stopped);
    EXPECT_EQ(audio->state().whiteNoise, QStringLiteral("rain"));
}

TEST_F(AudioCubitTest, SoundsNobodyWouldHearStayOffAndSayWhy)
{
    backend->noOutput = QStringLiteral("no audio output device");
    // With the rain file in place, the missing output is the only reason left to refuse.
    putWhiteNoise(QStringLiteral("rain"));
    EXPECT_EQ(audio->toggleSoundEffect(true), SoundRefusal::noOutput);
    EXPECT_EQ(audio->playWhiteNoise(), SoundRefusal::noOutput);
    // Both reasons hold here, no file and no output. The missing file is the one reported, so it
    // takes precedence.
    EXPECT_EQ(audio->playWhiteNoise(QStringLiteral("train")), SoundRefusal::notDownloaded);
    // A refused call leaves the state as it was: asking for train did not change the chosen white
    // noise either.
    EXPECT_EQ(audio->state(), AudioState{});
    EXPECT_TRUE(backend->plays().isEmpty());
    // Switching off always works.
    EXPECT_EQ(audio->toggleSoundEffect(false), SoundRefusal::none);
    // The same cubit succeeds as soon as the output is back, so a refusal must not be remembered.
    backend->noOutput.clear();
    EXPECT_EQ(audio->toggleSoundEffect(true), SoundRefusal::none);
    EXPECT_EQ(audio->playWhiteNoise(), SoundRefusal::none);
    EXPECT_TRUE(audio->state().isSoundEffectOn);
    EXPECT_EQ(audio->state().status, AudioStatus::playing);
}

TEST_F(AudioCubitTest, ChecksWhiteNoiseFilesInTheDataFolderOnly)
{
    putWhiteNoise(QStringLiteral("ocean"));
    // A name that would leave the folder is never a file of ours.
    ASSERT_TRUE(QDir().mkpath(dataDir.path() + QStringLiteral("/outside")));
    // This file really exists where "../outside" leads, one level above white_noises. The false
    // expected for that name therefore comes from the name and not from an absent file.
    QFile outside(dataDir.path() + QStringLiteral("/outside.mp3"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // An empty name counts as present although no file belongs to it.
    const struct {
        const char *name;
        bool present;
    } cases[] = {{"", true}, {"ocean", true}, {"rain", false}, {"../outside", false}, {"a/../../outside", false}};
    for (const auto &c : cases)
        EXPECT_EQ(audio->checkWhiteNoise(QString::fromLatin1(c.name)), c.present) << c.name;
    EXPECT_EQ(AudioCubit::whiteNoisePath(QStringLiteral("ocean")), dataDir.path() + QStringLiteral("/white_noises/ocean.mp3"));
    // The fixture's base address ends in a slash, and the result must not double it.
    EXPECT_EQ(AudioCubit::whiteNoiseUrl(QStringLiteral("ocean")), QStringLiteral("http://sounds.test/sound/ocean.mp3"));
}

TEST_F(AudioCubitTest, LoadsAWhiteNoiseOnlyWhenItIsMissingAndTrustsOnlyTheFile)
{
    putWhiteNoise(QStringLiteral("fan"));
    EXPECT_TRUE(awaitTask(audio->loadWhiteNoise(QStringLiteral("fan"))));
    EXPECT_TRUE(download->calls.isEmpty()) << "a present file is not fetched again";

    downloadsWrite();
    EXPECT_TRUE(awaitTask(audio->loadWhiteNoise(QStringLiteral("train"))));
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_EQ(download->calls.size(), 1);
    EXPECT_EQ(download->calls[0].url, QStringLiteral("http://sounds.test/sound/train.mp3"));
    EXPECT_EQ(download->calls[0].savePath, AudioCubit::whiteNoisePath(QStringLiteral("train")));

    // A download that reports success but wrote nothing, and a failed one: false.
    download->answerWith({});
    // Success without a file: the cubit has to look in the folder after the download and not
    // believe the answer.
    download->setDefault(DataResponse<DynamicValue>::ok(DynamicValue()));
    EXPECT_FALSE(awaitTask(audio->loadWhiteNoise(QStringLiteral("bird"))));
    download->queue(DataResponse<DynamicValue>::fail());
    EXPECT_FALSE(awaitTask(audio->loadWhiteNoise(QStringLiteral("bird2"))));
    EXPECT_FALSE(awaitTask(audio->loadWhiteNoise(QStringLiteral("../escape"))));
    // The three are train, bird and bird2. The present fan and the escaping name added none.
    EXPECT_EQ(download->calls.size(), 3) << "a name that leaves the folder is not fetched";
}

TEST_F(AudioCubitTest, WhiteNoisePlaysInALoopOnlyWithItsFile)
{
    // At first launch there is no rain file: nothing plays, the status stays stopped.
    audio->playWhiteNoise();
    // Called without a name, playWhiteNoise() takes the state's choice, which is rain in a fresh
    // state.
    EXPECT_TRUE(backend->plays().isEmpty());
    EXPECT_EQ(audio->state().status, AudioStatus::stopped);

    putWhiteNoise(QStringLiteral("rain"));
    putWhiteNoise(QStringLiteral("ocean"));
    audio->playWhiteNoise();
    const QString rain = QUrl::fromLocalFile(AudioCubit::whiteNoisePath(QStringLiteral("rain"))).toString();
    EXPECT_EQ(backend->plays(), QStringList{QStringLiteral("white_noise_player play ") + rain + QStringLiteral(" loop")});
    EXPECT_EQ(audio->state().status, AudioStatus::playing);

    // Another one while one plays: switched, still playing.
    backend->log.clear();
    audio->playWhiteNoise(QStringLiteral("ocean"));
    const QString ocean = QUrl::fromLocalFile(AudioCubit::whiteNoisePath(QStringLiteral("ocean"))).toString();
    // The old sound is stopped before the new one starts on the same player, and the status ends
    // as playing without a further call.
    EXPECT_EQ(backend->log, (QStringList{QStringLiteral("white_noise_player stop"),
                                        QStringLiteral("white_noise_player play ") + ocean + QStringLiteral(" loop")}));
    EXPECT_EQ(audio->state().whiteNoise, QStringLiteral("ocean"));
    EXPECT_EQ(audio->state().status, AudioStatus::playing);

    backend->log.clear();
    audio->stop();
    EXPECT_EQ(backend->log, QStringList{QStringLiteral("white_noise_player stop")});
    EXPECT_EQ(audio->state().status, AudioStatus::stopped);
    EXPECT_EQ(audio->state().whiteNoise, QStringLiteral("ocean")) << "the choice is kept";
}

// The real audio layer on a machine that may have no audio device: playing neither
// crashes nor hangs, and each player's status says what became of the sound.
TEST(QtAudioBackendTest, PlaysRealSoundsWithOrWithoutADevice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    // The media player is given a local file here, so the built-in sound is copied out first. The
    // copy fails if the resource is not linked into the test program.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/sounds/enter.wav"), file));

    QtAudioBackend backend;
    // Declared after the backend, so both players are destroyed before it.
    const std::unique_ptr<AudioPlayer> media = backend.makeMediaPlayer(QStringLiteral("white_noise_player"));
    const std::unique_ptr<AudioPlayer> effect = backend.makeEffectPlayer(QStringLiteral("key_down_player"));
    EXPECT_EQ(media->status(), AudioPlayer::Status::idle);
    media->play(QUrl::fromLocalFile(file), true);
    effect->play(QUrl(QStringLiteral("qrc:/sounds/keydown.wav")), false);

    // Idle and loading are the statuses before an outcome; any other one ends the wait.
    const auto settled = [](const AudioPlayer &p) {
        return p.status() != AudioPlayer::Status::idle && p.status() != AudioPlayer::Status::loading;
    };
    // One limit of five seconds for both players together. When it runs out the loop ends and the
    // expectations below fail, so the test cannot hang here.
    QDeadlineTimer deadline(5000);
    while (!(settled(*media) && settled(*effect)) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending, so the short sleep keeps the
        // loop from spinning.
        QThread::msleep(5);
    }
    for (const AudioPlayer *p : {media.get(), effect.get()}) {
        const AudioPlayer::Status s = p->status();
        // Which of the three it is depends on the machine. The effect is not looped, so it may
        // have ended already by the time it is looked at.
        EXPECT_TRUE(s == AudioPlayer::Status::playing || s == AudioPlayer::Status::ended ||
                    s == AudioPlayer::Status::failed)
            << p->name().toStdString() << " " << int(s);
        // Holds in both directions: a failed player has an error text, and one that did not fail
        // has none.
        EXPECT_EQ(s == AudioPlayer::Status::failed, !p->errorText().isEmpty()) << p->name().toStdString();
    }
    media->stop();
    effect->stop();
    EXPECT_NE(media->status(), AudioPlayer::Status::loading);
    // Without a device the players take every sound and say nothing; asked, they tell.
    for (AudioPlayer *p : {media.get(), effect.get()}) {
        const QString reason = p->unavailable();
        EXPECT_TRUE(reason.isEmpty() || reason == QLatin1String("no audio output device")) << reason.toStdString();
    }
}

// A missing file is reported as a failure by the real layer, not as playing.
TEST(QtAudioBackendTest, AMissingFileIsAFailure)
{
    QtAudioBackend backend;
    const std::unique_ptr<AudioPlayer> media = backend.makeMediaPlayer(QStringLiteral("white_noise_player"));
    QString reported;
    // The text is captured by the signal and checked after the wait, so the failure has to be
    // announced as well as kept in the status.
    QObject::connect(media.get(), &AudioPlayer::failed, [&](const QString &error) { reported = error; });
    media->play(QUrl::fromLocalFile(QStringLiteral("/nonexistent/white_noises/rain.mp3")), true);
    QDeadlineTimer deadline(5000);
    while (media->status() != AudioPlayer::Status::failed && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(media->status(), AudioPlayer::Status::failed);
    EXPECT_FALSE(reported.isEmpty());
}

// Without its sound module the real layer plays nothing and says why: each play fails,
// reported after the call as the module's own failures are, and nothing crashes.
TEST(QtAudioBackendTest, AModuleThatCannotBeLoadedFailsEveryPlay)
{
    // The list names a module path that does not exist, so loading fails on any machine, with or
    // without a device.
    QtAudioBackend backend(QStringList{QStringLiteral("/nonexistent/libvelumark_sound.so")});
    const std::unique_ptr<AudioPlayer> media = backend.makeMediaPlayer(QStringLiteral("white_noise_player"));
    const std::unique_ptr<AudioPlayer> effect = backend.makeEffectPlayer(QStringLiteral("key_down_player"));
    for (AudioPlayer *player : {media.get(), effect.get()}) {
        SCOPED_TRACE(player->name().toStdString());
        QStringList reported;
        QObject::connect(player, &AudioPlayer::failed, [&](const QString &error) { reported << error; });
        EXPECT_EQ(player->status(), AudioPlayer::Status::idle);
        player->play(QUrl(QStringLiteral("qrc:/sounds/keydown.wav")), false);
        EXPECT_TRUE(reported.isEmpty()) << "not inside the call";
        // A single pass of the event loop has to deliver the report; there is no waiting loop
        // here.
        QCoreApplication::processEvents();
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported.first().contains(QStringLiteral("sound module"))) << reported.first().toStdString();
        EXPECT_EQ(player->status(), AudioPlayer::Status::failed);
        EXPECT_EQ(player->errorText(), reported.first());
        player->stop();
        player->play(QUrl(QStringLiteral("qrc:/sounds/keydown.wav")), true);
        QCoreApplication::processEvents();
        // Two reports for two plays: the stop in between added none, and the first failure did not
        // silence the second.
        EXPECT_EQ(reported.size(), 2) << "a second play fails too";
        EXPECT_TRUE(player->unavailable().contains(QStringLiteral("sound module")));
    }
}

} // namespace
