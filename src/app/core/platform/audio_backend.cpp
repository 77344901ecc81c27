#include "app/core/platform/audio_backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSoundEffect>

namespace {

class EffectPlayer final : public AudioPlayer {
public:
    using AudioPlayer::AudioPlayer;

    void play(const QUrl &source, bool loop) override
    {
        if (!effect_) {
            effect_ = new QSoundEffect(this);
            connect(effect_, &QSoundEffect::statusChanged, this, [this] {
                if (effect_->status() == QSoundEffect::Error) {
                    error_ = QStringLiteral("cannot play %1").arg(effect_->source().toString());
                    Q_EMIT failed(error_);
                }
            });
        }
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

private:
    QSoundEffect *effect_ = nullptr;
    QString error_;
};

class MediaPlayer final : public AudioPlayer {
public:
    using AudioPlayer::AudioPlayer;

    void play(const QUrl &source, bool loop) override
    {
        if (!player_) {
            player_ = new QMediaPlayer(this);
            player_->setAudioOutput(new QAudioOutput(player_));
            connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
                error_ = text.isEmpty() ? QStringLiteral("cannot play %1").arg(player_->source().toString()) : text;
                Q_EMIT failed(error_);
            });
        }
        error_.clear();
        player_->setLoops(loop ? QMediaPlayer::Infinite : 1);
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
        return player_->playbackState() == QMediaPlayer::PlayingState ? Status::playing : Status::idle;
    }

    QString errorText() const override { return error_; }

private:
    QMediaPlayer *player_ = nullptr;
    QString error_;
};

} // namespace

std::unique_ptr<AudioPlayer> QtAudioBackend::makeEffectPlayer(const QString &name)
{
    return std::make_unique<EffectPlayer>(name);
}

std::unique_ptr<AudioPlayer> QtAudioBackend::makeMediaPlayer(const QString &name)
{
    return std::make_unique<MediaPlayer>(name);
}
