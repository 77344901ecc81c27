#pragma once

namespace audio {
// Fills the sound slots (the key sounds, the sound dialog, whether sounds are on) from
// the registered AudioCubit, looked up when a slot is used.
void registerFactories();
} // namespace audio
