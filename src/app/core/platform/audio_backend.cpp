/*
 * Hands out audio players at once and puts off loading the sound library until a player's first
 * play() or unavailable(). That call makes the real player through a factory function found in the
 * library; from then on ModulePlayer forwards to it and translates its status. Players with the
 * same list of paths share one load result. When loading or making fails, the player keeps the
 * reason, counts as failed and does not try again.
 */
#include "app/core/platform/audio_backend.h"

#include "plugins/sound/sound_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMetaObject>
#include <QPointer>

namespace {

// Where the sound module is: beside the program, else where the build put it.
QStringList soundModuleCandidates()
{
    QStringList paths;
    // applicationDirPath() needs the application object; without one, only the build's path is
    // offered.
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELUMARK_SOUND_MODULE_NAME));
    paths << QStringLiteral(VELUMARK_SOUND_MODULE_PATH);
    return paths;
}

struct SoundModule {
    SoundModuleMakePlayer make = nullptr;
    QString error;
};

// Loaded once per list of places, on the first play, and kept until the process ends
// (players made by it may live as long). Players are made and played on the GUI thread.
const SoundModule &soundModule(const QStringList &paths)
{
    // Failures are kept too, so a list that could not be loaded is not tried again in this
    // process. The order of the paths is part of the key.
    static QHash<QStringList, SoundModule> modules;
    if (const auto found = modules.constFind(paths); found != modules.cend())
        return *found;
    const SoundModule module = [&paths] {
        SoundModule loaded;
        QStringList errors;
        for (const QString &path : paths) {
            auto *library = new QLibrary(path);
            // resolve() loads the library first, so a file that will not load and one without the
            // entry point both give null and lead to the next path. On success the QLibrary is
            // left allocated and loaded, because `make` points into its code.
            if (auto make = reinterpret_cast<SoundModuleMakePlayer>(library->resolve(soundModuleEntryPoint))) {
                loaded.make = make;
                return loaded;
            }
            errors << library->errorString();
            delete library;
        }
        loaded.error = QStringLiteral("the sound module cannot be loaded: %1").arg(errors.join(QStringLiteral("; ")));
        return loaded;
    }();
    // The reference points into the hash, where a later insert may move the entries: use it at
    // once, as makePlayer() does, and do not store it.
    return *modules.insert(paths, module);
}

AudioPlayer::Status statusOf(SoundModulePlayer::Status status)
{
    switch (status) {
    case SoundModulePlayer::Status::idle:
        return AudioPlayer::Status::idle;
    case SoundModulePlayer::Status::loading:
        return AudioPlayer::Status::loading;
    case SoundModulePlayer::Status::playing:
        return AudioPlayer::Status::playing;
    case SoundModulePlayer::Status::ended:
        return AudioPlayer::Status::ended;
    // Leaves the switch for the shared return, so a value outside the enumeration also counts as
    // failed.
    case SoundModulePlayer::Status::failed:
        break;
    }
    return AudioPlayer::Status::failed;
}

// A player of the sound module, made on its first play.
class ModulePlayer final : public AudioPlayer {
public:
    ModulePlayer(QString name, SoundModulePlayer::Kind kind, QStringList modulePaths)
        : AudioPlayer(std::move(name)), kind_(kind), modulePaths_(std::move(modulePaths))
    {
    }

    void play(const QUrl &source, bool loop) override
    {
        makePlayer();
        if (player_) {
            player_->play(source, loop);
            return;
        }
        // As the module's own failures are: after the call, never inside it.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT failed(moduleError_); }, Qt::QueuedConnection);
    }

    void stop() override
    {
        if (player_)
            player_->stop();
    }

    Status status() const override
    {
        if (player_)
            return statusOf(player_->status());
        // With neither a player nor an error nothing has been tried yet, which is idle.
        return moduleError_.isEmpty() ? Status::idle : Status::failed;
    }

    QString errorText() const override { return player_ ? player_->errorText() : moduleError_; }

    // Asking may load the library and make the player, just as a first play does.
    QString unavailable() override
    {
        makePlayer();
        return player_ ? player_->outputError() : moduleError_;
    }

private:
    void makePlayer()
    {
        // One attempt per player: either outcome ends it. This relies on both error texts below
        // being non-empty.
        if (player_ || !moduleError_.isEmpty())
            return;
        const SoundModule &module = soundModule(modulePaths_);
        if (module.make) {
            // Reported from the module's own signals, later than this call.
            QPointer<ModulePlayer> self(this);
            // The callback holds a guarded pointer, so an error reported after this player is
            // destroyed is dropped.
            player_.reset(module.make(int(kind_), [self](const QString &error) {
                if (self)
                    Q_EMIT self->failed(error);
            }));
        }
        if (!player_)
            moduleError_ = module.make ? QStringLiteral("the sound module made no player") : module.error;
    }

    SoundModulePlayer::Kind kind_;
    QStringList modulePaths_;
    std::unique_ptr<SoundModulePlayer> player_;
    QString moduleError_;
};

} // namespace

// The places are worked out here, not at the first play, so the application object must exist by
// now for the program's folder to be among them.
QtAudioBackend::QtAudioBackend() : QtAudioBackend(soundModuleCandidates()) {}

QtAudioBackend::QtAudioBackend(QStringList modulePaths) : modulePaths_(std::move(modulePaths)) {}

std::unique_ptr<AudioPlayer> QtAudioBackend::makeEffectPlayer(const QString &name)
{
    return std::make_unique<ModulePlayer>(name, SoundModulePlayer::Kind::effect, modulePaths_);
}

std::unique_ptr<AudioPlayer> QtAudioBackend::makeMediaPlayer(const QString &name)
{
    return std::make_unique<ModulePlayer>(name, SoundModulePlayer::Kind::media, modulePaths_);
}
