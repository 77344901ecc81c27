#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The sound module: Qt Multimedia and the system's sound libraries live in a plugin of
// their own, loaded on the first sound played, so a start that plays nothing never
// maps them. Only plain virtuals cross between the program and the plugin.
class SoundModulePlayer {
public:
    enum class Kind { effect, media };
    enum class Status { idle, loading, playing, ended, failed };

    virtual ~SoundModulePlayer() = default;
    virtual void play(const QUrl &source, bool loop) = 0;
    virtual void stop() = 0;
    virtual Status status() const = 0;
    virtual QString errorText() const = 0;
    // Why nothing would be heard now (the system has no audio output), empty otherwise.
    virtual QString outputError() const = 0;
};

// The plugin's one entry point: a new player of `kind` that calls `onFailed` with the
// error whenever a sound cannot be played. The caller owns the player.
using SoundModuleMakePlayer = SoundModulePlayer *(*)(int kind, std::function<void(const QString &)> onFailed);
inline constexpr const char soundModuleEntryPoint[] = "velumark_make_sound_player";
