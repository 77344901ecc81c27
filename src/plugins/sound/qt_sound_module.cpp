// Qt Multimedia's players behind the sound module's plain interface: QSoundEffect for
// effects, QMediaPlayer with a QAudioOutput for media. The Qt objects are made on the
// first play, so a machine without an audio device stays silent.
#include "sound_module.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QSoundEffect>

namespace {

using Status = SoundModulePlayer::Status;
using FailedHandler = std::function<void(const QString &)>;

// Without an output the players take every sound and play it to nowhere, reporting
// nothing.
QString missingOutput()
{
    // The devices are listed anew at each call, so an output plugged in later clears the answer.
    return QMediaDevices::audioOutputs().isEmpty() ? QStringLiteral("no audio output device") : QString();
}

// Loading runs in the background, so a failure arrives through statusChanged and not from play().
// The handler stores the text before it calls onFailed_, so errorText() already answers inside the
// callback.
class EffectPlayer final : public SoundModulePlayer {
public:
    explicit EffectPlayer(FailedHandler onFailed) : onFailed_(std::move(onFailed)) {}

    void play(const QUrl &source, bool loop) override
    {
        // The effect is made and connected once; connecting at each play would report one failure
        // several times.
        if (!effect_) {
            effect_ = new QSoundEffect(&context_);
            QObject::connect(effect_, &QSoundEffect::statusChanged, &context_, [this] {
                if (effect_->status() == QSoundEffect::Error) {
                    error_ = QStringLiteral("cannot play %1").arg(effect_->source().toString());
                    if (onFailed_)
                        onFailed_(error_);
                }
            });
        }
        // Cleared before the source is set, so an error raised from there on is kept.
        error_.clear();
        effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
        if (effect_->source() != source)
            effect_->setSource(source); // plays once loaded
        effect_->play();
    }

    void stop() override
    {
        if (effect_)
            effect_->stop();
    }

    Status status() const override
    {
        // Ready covers a sound in play as well as one that is over, so isPlaying() tells them
        // apart. A loaded effect that was stopped therefore reads ended, not idle.
        if (!effect_)
            return Status::idle;
        switch (effect_->status()) {
        case QSoundEffect::Error:
            return Status::failed;
        case QSoundEffect::Loading:
            return Status::loading;
        case QSoundEffect::Ready:
            return effect_->isPlaying() ? Status::playing : Status::ended;
        case QSoundEffect::Null:
            break;
        }
        return Status::idle;
    }

    QString errorText() const override { return error_; }
    QString outputError() const override { return missingOutput(); }

private:
    FailedHandler onFailed_;
    QString error_;
    // Owns the Qt objects; goes first, so no signal reaches the members after it.
    QObject context_;
    QSoundEffect *effect_ = nullptr;
};

class MediaPlayer final : public SoundModulePlayer {
public:
    explicit MediaPlayer(FailedHandler onFailed) : onFailed_(std::move(onFailed)) {}

    void play(const QUrl &source, bool loop) override
    {
        if (!player_) {
            player_ = new QMediaPlayer(&context_);
            // In Qt 6 a media player is silent until it has an audio output. Its parent is the
            // player, so context_ ends both.
            player_->setAudioOutput(new QAudioOutput(player_));
            QObject::connect(player_, &QMediaPlayer::errorOccurred, &context_,
                             [this](QMediaPlayer::Error, const QString &text) {
                                 // Qt may give no text. Naming the source then keeps error_
                                 // non-empty after an error, which status() relies on to answer
                                 // failed.
                                 error_ = text.isEmpty()
                                              ? QStringLiteral("cannot play %1").arg(player_->source().toString())
                                              : text;
                                 if (onFailed_)
                                     onFailed_(error_);
                             });
        }
        // status() takes a non-empty error_ as failed, so the text of an earlier sound has to go
        // before this one is tried.
        error_.clear();
        player_->setLoops(loop ? QMediaPlayer::Infinite : 1);
        // The same source is rewound instead of loaded again, so a second play starts from the
        // beginning.
        if (player_->source() != source)
            player_->setSource(source);
        else
            player_->setPosition(0);
        player_->play();
    }

    void stop() override
    {
        if (player_)
            player_->stop();
    }

    Status status() const override
    {
        if (!player_)
            return Status::idle;
        // A missing decoder reports an error while the playback state stays "playing".
        if (!error_.isEmpty() || player_->mediaStatus() == QMediaPlayer::InvalidMedia)
            return Status::failed;
        switch (player_->mediaStatus()) {
        case QMediaPlayer::LoadingMedia:
            return Status::loading;
        case QMediaPlayer::EndOfMedia:
            return Status::ended;
        default:
            break;
        }
        // The other media statuses do not tell whether the sound is running, so the playback state
        // decides. A stopped player reads idle here, where a stopped effect reads ended.
        return player_->playbackState() == QMediaPlayer::PlayingState ? Status::playing : Status::idle;
    }

    QString errorText() const override { return error_; }
    QString outputError() const override { return missingOutput(); }

private:
    FailedHandler onFailed_;
    QString error_;
    // Declared after onFailed_ and error_ and so destroyed before them, as in EffectPlayer: the
    // connected lambda uses both.
    QObject context_;
    QMediaPlayer *player_ = nullptr;
};

} // namespace

// The C linkage keeps the symbol's name equal to soundModuleEntryPoint. The kind crosses as a
// plain int, and a number that matches neither kind gives null, which the caller has to check for.
extern "C" Q_DECL_EXPORT SoundModulePlayer *velumark_make_sound_player(int kind, FailedHandler onFailed)
{
    if (kind == int(SoundModulePlayer::Kind::effect))
        return new EffectPlayer(std::move(onFailed));
    if (kind == int(SoundModulePlayer::Kind::media))
        return new MediaPlayer(std::move(onFailed));
    return nullptr;
}
