/*
 * Connects the UiFactories slots to the AudioCubit, so that other code can play key sounds, open
 * the sound dialog or follow sound activity through a slot alone. With no cubit registered, the
 * sound slots do nothing, the queries answer false and the dialog slot gives null.
 */
#include "app/features/audio/audio_registry.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/state/binding.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/features/audio/widgets/sound_effect_dialog.h"

namespace {
AudioCubit *audioCubit()
{
    return Injector::instance().isRegistered<AudioCubit>() ? &Injector::instance().get<AudioCubit>() : nullptr;
}

bool isActive(const AudioState &state)
{
    return state.status == AudioStatus::playing || state.isSoundEffectOn;
}
} // namespace

void audio::registerFactories()
{
    UiFactories::keySoundsOn.set([] {
        const AudioCubit *audio = audioCubit();
        return audio && audio->state().isSoundEffectOn;
    });
    UiFactories::playKeyDown.set([] {
        if (AudioCubit *audio = audioCubit())
            audio->playKeydown();
    });
    UiFactories::playSpace.set([] {
        if (AudioCubit *audio = audioCubit())
            audio->playSpace();
    });
    UiFactories::playEnter.set([] {
        if (AudioCubit *audio = audioCubit())
            audio->playEnter();
    });
    UiFactories::soundEffectDialog.set([]() -> QWidget * {
        AudioCubit *audio = audioCubit();
        return audio ? makeSoundEffectDialog(audio) : nullptr;
    });
    UiFactories::listenSoundsActive.set([](QObject *context, std::function<void(bool)> onChange) {
        AudioCubit *audio = audioCubit();
        if (!audio)
            return false;
        // Reports only flips of the combined value: switching key sounds on while a white noise
        // plays is true before and after, so onChange is not called.
        listenState(audio, context, [onChange](const AudioState &next) { onChange(isActive(next)); },
                    [](const AudioState &a, const AudioState &b) { return isActive(a) != isActive(b); });
        // The caller gets the present value here and later flips through onChange.
        return isActive(audio->state());
    });
}
