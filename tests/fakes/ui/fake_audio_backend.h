#pragma once

#include "app/core/platform/audio_backend.h"

#include <QStringList>
#include <memory>

// Players that record what they were asked to do, in one shared log:
// "<player> play <url>[ loop]" and "<player> stop".
class FakeAudioBackend final : public AudioBackend {
public:
    class Player final : public AudioPlayer {
    public:
        Player(QString name, QStringList &log, const QString &unavailable)
            : AudioPlayer(std::move(name)), log_(log), unavailable_(unavailable)
        {
        }
        void play(const QUrl &source, bool loop) override
        {
            log_.append(name() + QStringLiteral(" play ") + source.toString() + (loop ? QStringLiteral(" loop") : QString()));
            status_ = Status::playing;
        }
        void stop() override
        {
            log_.append(name() + QStringLiteral(" stop"));
            status_ = Status::idle;
        }
        Status status() const override { return status_; }
        QString errorText() const override { return {}; }
        QString unavailable() override { return unavailable_; }

    private:
        QStringList &log_;
        const QString &unavailable_;
        Status status_ = Status::idle;
    };

    std::unique_ptr<AudioPlayer> makeEffectPlayer(const QString &name) override { return make(name); }
    std::unique_ptr<AudioPlayer> makeMediaPlayer(const QString &name) override { return make(name); }

    // Only the plays, without the stops before them.
    QStringList plays() const { return log.filter(QStringLiteral(" play ")); }

    QStringList log;
    QStringList made;
    // Why nothing could be heard (as a machine without an audio output says); empty: a
    // sound would be heard.
    QString noOutput;

private:
    std::unique_ptr<AudioPlayer> make(const QString &name)
    {
        made.append(name);
        return std::make_unique<Player>(name, log, noOutput);
    }
};
