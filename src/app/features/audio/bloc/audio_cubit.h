#pragma once

#include "app/core/state/cubit.h"
#include "domain/core/params.h"
#include "domain/core/usecase.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class AudioBackend;
class AudioPlayer;
class VeluLocalizations;

enum class AudioStatus { playing, stopped };

// Why a sound that was switched on does not play: none, or the white noise's file is
// not downloaded yet, or nothing could be heard (no audio output).
enum class SoundRefusal { none, notDownloaded, noOutput };

struct AudioState {
    QString whiteNoise = QStringLiteral("rain");
    AudioStatus status = AudioStatus::stopped;
    bool isSoundEffectOn = false;

    AudioState copyWith(std::optional<QString> whiteNoise = std::nullopt, std::optional<AudioStatus> status = std::nullopt,
                        std::optional<bool> isSoundEffectOn = std::nullopt) const;
    bool operator==(const AudioState &) const = default;
};

// One white noise of the catalogue: its name (the file's) and the message of its label.
struct WhiteNoise {
    QString name;
    QString (VeluLocalizations::*label)() const;
};

// The key sounds and the looping white noise. White noises are downloaded on demand
// into the data folder; the key sounds are packaged with the program.
class AudioCubit final : public Cubit<AudioState> {
    Q_OBJECT

public:
    using DownloadCall = UseCase<DynamicValue, DownloadParams>;

    AudioCubit(std::shared_ptr<DownloadCall> download, std::shared_ptr<AudioBackend> backend, QObject *parent = nullptr);
    ~AudioCubit() override;

    void playKeydown();
    void playSpace();
    void playEnter();
    // Sets the key sounds on or off; none given: the other way round. Key sounds that
    // could not be heard stay off (noOutput; the reason is logged).
    SoundRefusal toggleSoundEffect(std::optional<bool> on = std::nullopt);

    // True for an empty name and for a white noise whose file is present.
    bool checkWhiteNoise(const QString &name) const;
    // Downloads the white noise's file unless it is present; true when it is there afterwards.
    QCoro::Task<bool> loadWhiteNoise(QString name);
    // Plays the white noise (the current one when none is given) in a loop, when its file
    // is present (else notDownloaded) and it could be heard (else noOutput, logged).
    SoundRefusal playWhiteNoise(const QString &whiteNoise = {});
    void stop();

    // The file of a white noise, and the address it is downloaded from.
    static QString whiteNoisePath(const QString &name);
    static QString whiteNoiseUrl(const QString &name);
    static const QList<WhiteNoise> &catalogue();

    // The players, for the ones who look at what they did.
    AudioPlayer &whiteNoisePlayer() const { return *whiteNoise_; }

private:
    // Whether `player` could be heard now; logs why not under `what`.
    static bool canBeHeard(AudioPlayer &player, const char *what);
    void playEffect(AudioPlayer &player, const char *asset, const char *what);

    std::shared_ptr<DownloadCall> download_;
    std::shared_ptr<AudioBackend> backend_;
    std::unique_ptr<AudioPlayer> whiteNoise_;
    std::unique_ptr<AudioPlayer> keyDown_;
    std::unique_ptr<AudioPlayer> space_;
    std::unique_ptr<AudioPlayer> enter_;
};
