/*
 * Plays the key sounds and one looping white noise through four players made by the backend, and
 * keeps what is on in the state. Switching something on first checks that it can be heard, and for
 * a white noise that its file exists; a refusal is returned and leaves the state alone. The same
 * name builds both the download address and the local path, so a finished download lands where the
 * file check looks for it.
 */
#include "app/features/audio/bloc/audio_cubit.h"

#include "app/core/global/global.h"
#include "app/core/platform/audio_backend.h"
#include "app/l10n/velu_localizations.h"
#include "core/utils/build_config.h"
#include "core/utils/logger.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Only catalogue-like names make a file name: nothing that could leave the folder.
bool isPlainName(const QString &name)
{
    // Built once and reused. A name such as "../rain" fails on the dots and the slash. An empty
    // name fails too, since at least one character is required, so methods that accept an empty
    // name must test for it first.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(name).hasMatch();
}

void logFailure(AudioPlayer &player, const QString &what)
{
    // The player is also the context object, so the connection ends with it. This covers errors
    // reported by signal; exceptions are caught where the players are called.
    QObject::connect(&player, &AudioPlayer::failed, &player,
                     [what](const QString &error) { Logger::error(what + QStringLiteral(": ") + error); });
}

} // namespace

AudioState AudioState::copyWith(std::optional<QString> whiteNoise, std::optional<AudioStatus> status,
                                std::optional<bool> isSoundEffectOn) const
{
    // Starts from a full copy, so an argument left out keeps its value: {rain, playing, true} with
    // only the status given as stopped becomes {rain, stopped, true}.
    AudioState next = *this;
    if (whiteNoise)
        next.whiteNoise = std::move(*whiteNoise);
    if (status)
        next.status = *status;
    if (isSoundEffectOn)
        next.isSoundEffectOn = *isSoundEffectOn;
    return next;
}

// The players are made from the member backend_, because the parameter has been moved from by
// then. Members are initialised in the order the header declares them, so backend_ must stay
// declared ahead of the players.
AudioCubit::AudioCubit(std::shared_ptr<DownloadCall> download, std::shared_ptr<AudioBackend> backend, QObject *parent)
    : Cubit<AudioState>(AudioState{}, parent), download_(std::move(download)), backend_(std::move(backend)),
      whiteNoise_(backend_->makeMediaPlayer(QStringLiteral("white_noise_player"))),
      keyDown_(backend_->makeEffectPlayer(QStringLiteral("key_down_player"))),
      space_(backend_->makeEffectPlayer(QStringLiteral("space_player"))),
      enter_(backend_->makeEffectPlayer(QStringLiteral("enter_player")))
{
    logFailure(*whiteNoise_, QStringLiteral("playWhiteNoise error"));
    logFailure(*keyDown_, QStringLiteral("playKeydown error"));
    logFailure(*space_, QStringLiteral("playSpace error"));
    logFailure(*enter_, QStringLiteral("playEnter error"));
}

// Defined here because the header only forward-declares AudioPlayer, and the unique_ptr members
// need the complete type to delete it. The players go before backend_, being declared after it.
AudioCubit::~AudioCubit() = default;

const QList<WhiteNoise> &AudioCubit::catalogue()
{
    using L = VeluLocalizations;
    // Labels are stored as member functions, not as text, so each caller gets the wording when it
    // asks and the list survives a language change. The name doubles as the file name.
    static const QList<WhiteNoise> noises = {
        {QStringLiteral("rain"), &L::rain},
        {QStringLiteral("stream"), &L::stream},
        {QStringLiteral("ocean"), &L::ocean},
        {QStringLiteral("waves"), &L::waves},
        {QStringLiteral("stream2"), &L::stream2},
        {QStringLiteral("train"), &L::train},
        {QStringLiteral("underwater"), &L::underwater},
        {QStringLiteral("fan"), &L::fan},
        {QStringLiteral("dryer"), &L::dryer},
        {QStringLiteral("whitenoise"), &L::pureWhiteNoise},
        {QStringLiteral("thunderstorm"), &L::thunderstorm},
        {QStringLiteral("bird"), &L::bird},
        {QStringLiteral("bird2"), &L::bird2},
        {QStringLiteral("restaurant"), &L::restaurant},
        {QStringLiteral("office"), &L::office},
        {QStringLiteral("rain2"), &L::rain2},
    };
    return noises;
}

QString AudioCubit::whiteNoisePath(const QString &name)
{
    // The name goes in unchecked, so the methods here that read or write the file run isPlainName
    // on it first.
    return Global::dataPath + QStringLiteral("/white_noises/") + name + QStringLiteral(".mp3");
}

QString AudioCubit::whiteNoiseUrl(const QString &name)
{
    QString base = BuildConfig::current().soundBaseUrl;
    // Strips every trailing slash so that exactly one separates the parts: a base ending in
    // "/media//" gives "/media/sound/rain.mp3".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/sound/") + name + QStringLiteral(".mp3");
}

void AudioCubit::playEffect(AudioPlayer &player, const char *asset, const char *what)
{
    try {
        // Stopping first makes a quick second key press restart the sound. A player that throws is
        // only logged, so typing goes on.
        player.stop();
        player.play(QUrl(QString::fromLatin1(asset)), false);
    } catch (...) {
        Logger::error(QString::fromLatin1(what), std::current_exception());
    }
}

void AudioCubit::playKeydown()
{
    // isSoundEffectOn is not consulted here or in the two methods below: they play even when the
    // switch is off, so a caller has to ask for itself.
    playEffect(*keyDown_, "qrc:/sounds/keydown.wav", "playKeydown error");
}

void AudioCubit::playSpace()
{
    playEffect(*space_, "qrc:/sounds/space.wav", "playSpace error");
}

void AudioCubit::playEnter()
{
    playEffect(*enter_, "qrc:/sounds/enter.wav", "playEnter error");
}

bool AudioCubit::canBeHeard(AudioPlayer &player, const char *what)
{
    QString reason;
    try {
        // An empty reason means the player can be heard. A query that throws counts as not heard.
        reason = player.unavailable();
    } catch (...) {
        Logger::error(QString::fromLatin1(what), std::current_exception());
        return false;
    }
    if (reason.isEmpty())
        return true;
    Logger::error(QString::fromLatin1(what) + QStringLiteral(": ") + reason);
    return false;
}

SoundRefusal AudioCubit::toggleSoundEffect(std::optional<bool> on)
{
    // The output is tested only on the way from off to on, so switching off is never refused. The
    // key-down player stands for all three key sounds.
    const bool next = on.value_or(!state().isSoundEffectOn);
    // Shown as on, they would promise sounds nobody hears.
    if (next && !state().isSoundEffectOn && !canBeHeard(*keyDown_, "playKeydown error"))
        return SoundRefusal::noOutput;
    emitState(state().copyWith(std::nullopt, std::nullopt, next));
    return SoundRefusal::none;
}

bool AudioCubit::checkWhiteNoise(const QString &name) const
{
    if (name.isEmpty())
        return true;
    if (!isPlainName(name))
        return false;
    try {
        return QFileInfo(whiteNoisePath(name)).isFile();
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> AudioCubit::loadWhiteNoise(QString name)
{
    // The name is tested before any path or address is built from it. It is taken by value, so the
    // coroutine keeps its own copy while suspended.
    if (!isPlainName(name))
        co_return false;
    const QString path = whiteNoisePath(name);
    if (QFileInfo(path).isFile())
        co_return true;
    // The download writes beside the file and renames when complete: a failed one
    // leaves no partial file that would later count as present.
    if (!download_)
        co_return false;
    DownloadParams params{whiteNoiseUrl(name), path};
    auto call = download_->call(std::move(params));
    const DataResponse<DynamicValue> answer = co_await std::move(call);
    if (!answer.success)
        co_return false;
    // A successful answer alone is not enough: the file must be on disk. After the wait only
    // locals are read, not the cubit.
    co_return QFileInfo(path).isFile();
}

SoundRefusal AudioCubit::playWhiteNoise(const QString &whiteNoise)
{
    const QString name = whiteNoise.isEmpty() ? state().whiteNoise : whiteNoise;
    // Needed because checkWhiteNoise answers true for an empty name; without this return the
    // player would be handed a path with no name in it.
    if (name.isEmpty())
        return SoundRefusal::none;
    if (!checkWhiteNoise(name))
        return SoundRefusal::notDownloaded;
    if (!canBeHeard(*whiteNoise_, "playWhiteNoise error"))
        return SoundRefusal::noOutput;
    try {
        whiteNoise_->stop();
        whiteNoise_->play(QUrl::fromLocalFile(whiteNoisePath(name)), true);
    } catch (...) {
        Logger::error(QStringLiteral("playWhiteNoise error"), std::current_exception());
        return SoundRefusal::none;
    }
    // Reached only when the player did not throw. Name and status go out in one emission, so no
    // listener sees the new name with the old status.
    emitState(state().copyWith(name, AudioStatus::playing));
    return SoundRefusal::none;
}

void AudioCubit::stop()
{
    try {
        whiteNoise_->stop();
    } catch (...) {
        Logger::error(QStringLiteral("playWhiteNoise error"), std::current_exception());
    }
    // Sent even when the player threw. The name is kept, so playWhiteNoise() without an argument
    // later takes up the same noise.
    emitState(state().copyWith(std::nullopt, AudioStatus::stopped));
}
