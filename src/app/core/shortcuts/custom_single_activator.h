#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

class QKeyEvent;

// The modifiers of one activator. `control` is the platform's command modifier
// (Global::ctrlKey): Control on Windows and Linux, Command on macOS.
struct ActivatorModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool operator==(const ActivatorModifiers &) const = default;
};

// One key with optional modifiers: the activator of every shortcut table.
//
//   CustomSingleActivator(Qt::Key_L, {.alt = true, .control = true})   // Ctrl+Alt+L
//
// A key event activates it only when exactly its modifiers are held (the keypad flag
// aside); key repeats activate it too.
class CustomSingleActivator {
public:
    constexpr explicit CustomSingleActivator(Qt::Key key, ActivatorModifiers modifiers = {})
        : key_(key), modifiers_(modifiers)
    {
    }

    Qt::Key key() const { return key_; }
    bool alt() const { return modifiers_.alt; }
    bool control() const { return modifiers_.control; }
    bool shift() const { return modifiers_.shift; }

    // The Qt modifiers the key must come with.
    Qt::KeyboardModifiers modifiers() const;
    bool accepts(const QKeyEvent &event) const;
    bool accepts(int key, Qt::KeyboardModifiers modifiers) const;
    QKeySequence keySequence() const;
    // "Ctrl+Alt+L" ("Cmd+Alt+L" on macOS), as shortcut lists show it.
    QString label() const;

    bool operator==(const CustomSingleActivator &) const = default;

private:
    Qt::Key key_;
    ActivatorModifiers modifiers_;
};
