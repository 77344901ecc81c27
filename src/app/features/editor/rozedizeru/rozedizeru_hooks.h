#pragma once

#include <QString>
#include <functional>

class RozedizeruBody;

// What the editor shows or plays through components of other screens: each is set
// by the component's owner at start-up and does nothing while unset.
struct RozedizeruHooks {
    // Key sounds (the audio holder): whether they are on, and the three sounds.
    static inline std::function<bool()> keySoundsOn;
    static inline std::function<void()> playKeyDown;
    static inline std::function<void()> playSpace;
    static inline std::function<void()> playEnter;

    // The recent-pages dialog.
    static inline std::function<void()> showRecentOpen;
    // The zen panel with `text`; it calls `onChanged` with every edit of its copy.
    static inline std::function<void(const QString &text, std::function<void(const QString &)> onChanged)>
        showZenMode;
    // The image preview of a tapped image link.
    static inline std::function<void(const QString &url)> showImage;
    // Images: pick and upload one, recognise the text of a screen capture, and the
    // image part of a paste (the text part is the field's own).
    static inline std::function<void(RozedizeruBody &)> pickImage;
    static inline std::function<void(RozedizeruBody &)> ocr;
    static inline std::function<void(RozedizeruBody &)> handlePasted;
};
