#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

// One named player of the audio layer. Playing is fire and forget: what the device
// does afterwards (it has none, the file cannot be decoded) shows in status() and
// the failed() signal, never as a thrown error.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    enum class Status { idle, loading, playing, ended, failed };

    explicit AudioPlayer(QString name, QObject *parent = nullptr) : QObject(parent), name_(std::move(name)) {}
    const QString &name() const { return name_; }

    // Plays `source` from its start; with `loop` it starts again whenever it ends.
    virtual void play(const QUrl &source, bool loop) = 0;
    virtual void stop() = 0;
    virtual Status status() const = 0;
    // What went wrong last, empty while nothing did.
    virtual QString errorText() const = 0;
    // Why a sound played now would not be heard (no audio output, no sound module);
    // empty when it would be. Plays nothing.
    virtual QString unavailable() = 0;

Q_SIGNALS:
    void failed(const QString &error);

private:
    QString name_;
};

// Makes the players: short effects (low latency, WAV only) and media (any format the
// system decodes, for long and looping sounds).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::unique_ptr<AudioPlayer> makeEffectPlayer(const QString &name) = 0;
    virtual std::unique_ptr<AudioPlayer> makeMediaPlayer(const QString &name) = 0;
};

// Qt Multimedia: QSoundEffect for effects, QMediaPlayer with a QAudioOutput for media.
// They live in the sound module, a plugin loaded on the first play (a start that plays
// nothing never maps the system's sound libraries); the Qt objects are made on that
// play too, so a player never used costs nothing, and a machine without an audio
// device stays silent. A module that cannot be loaded makes every play fail with its
// reason.
class QtAudioBackend final : public AudioBackend {
public:
    // The module beside the program, else the one the build made.
    QtAudioBackend();
    // The module at `modulePaths`, the first that loads.
    explicit QtAudioBackend(QStringList modulePaths);
    std::unique_ptr<AudioPlayer> makeEffectPlayer(const QString &name) override;
    std::unique_ptr<AudioPlayer> makeMediaPlayer(const QString &name) override;

private:
    QStringList modulePaths_;
};
