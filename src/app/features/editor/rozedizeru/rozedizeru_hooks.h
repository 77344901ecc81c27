#pragma once

#include <QString>
#include <functional>

class RozedizeruBody;

// What the editor does through other parts of the program: each is set by its owner
// at start-up and does nothing while unset. (The dialogs it opens are named in
// UiFactories: the zen panel, the image preview and the recent pages.)
struct RozedizeruHooks {
    // Key sounds (the audio holder): whether they are on, and the three sounds.
    static inline std::function<bool()> keySoundsOn;
    static inline std::function<void()> playKeyDown;
    static inline std::function<void()> playSpace;
    static inline std::function<void()> playEnter;

    // Images: pick and upload one, recognise the text of a screen capture, and the
    // image part of a paste (the text part is the field's own).
    static inline std::function<void(RozedizeruBody &)> pickImage;
    static inline std::function<void(RozedizeruBody &)> ocr;
    static inline std::function<void(RozedizeruBody &)> handlePasted;
};
