/*
 * Lets a test play the desktop around the app: the window, the global hot keys, the tray and the
 * clipboard. Calls coming from the app are written down as log entries, counters or plain state,
 * which the test reads back afterwards. Events going the other way start with the test, through
 * helpers such as press(), click() and copy(), which run a stored handler, emit a signal or notify
 * the watcher. The fakes share no state, so each can be used alone.
 */
#pragma once

#include "app/core/platform/clipboard_watcher.h"
#include "app/core/platform/system_hot_key.h"
#include "app/core/platform/tray_service.h"
#include "app/core/platform/window_manager.h"

#include <QStringList>
#include <map>
#include <optional>
#include <stdexcept>

// A window that records each call, in order ("setSize(1042x640)", "center", ...), and
// keeps the state the calls leave.
class FakeWindowManager final : public WindowManager {
    Q_OBJECT
public:
    QStringList calls;
    // The answer of both startSystemMove() and startSystemResize(); neither of them adds an entry
    // to calls.
    bool systemMoveAvailable = false;

    bool isVisible() const override { return visible_; }
    bool isMinimized() const override { return minimized_; }
    bool isMaximized() const override { return maximized_; }
    bool isFocused() const override { return focused_; }
    // Showing also ends a minimized state but gives no focus: isFocused() changes to true only
    // through focus().
    void show() override { record("show"), visible_ = true, minimized_ = false; }
    void hide() override { record("hide"), visible_ = false, focused_ = false; }
    void focus() override { record("focus"), focused_ = true; }
    void minimize() override { record("minimize"), minimized_ = true; }
    void restore() override { record("restore"), minimized_ = false; }
    void maximize() override
    {
        record("maximize");
        // std::exchange sets the flag and hands back the old value, so the signal marks a change
        // only: two maximize() calls in a row leave two entries in calls but emit maximized()
        // once.
        if (!std::exchange(maximized_, true))
            Q_EMIT maximized();
    }
    void unmaximize() override
    {
        record("unmaximize");
        if (std::exchange(maximized_, false))
            Q_EMIT unmaximized();
    }
    void close() override { record("close"), visible_ = false; }

    // The flag is formatted as a number, so the entry reads "setResizable(1)" or
    // "setResizable(0)". No state is kept, which makes this entry the only trace of the call.
    void setResizable(bool resizable) override { record(QStringLiteral("setResizable(%1)").arg(resizable)); }
    void applyOpacity(double opacity) override
    {
        opacity_ = opacity;
        // The number is written in its shortest form: 0.5 gives "setOpacity(0.5)" and 1.0 gives
        // "setOpacity(1)".
        record(QStringLiteral("setOpacity(%1)").arg(opacity));
    }
    void setAlwaysOnTop(bool onTop) override
    {
        onTop_ = onTop;
        record(QStringLiteral("setAlwaysOnTop(%1)").arg(onTop));
    }
    void setMinimumSize(QSize size) override
    {
        minimum_ = size;
        record(QStringLiteral("setMinimumSize(%1x%2)").arg(size.width()).arg(size.height()));
    }
    void setSize(QSize size) override
    {
        size_ = size;
        record(QStringLiteral("setSize(%1x%2)").arg(size.width()).arg(size.height()));
        // Emitted last, so a slot that asks for size() already gets the new value. It goes out
        // even when the size is unchanged, and the size is not held to minimum_.
        Q_EMIT resized(size);
    }
    void setPosition(QPoint position) override
    {
        position_ = position;
        record(QStringLiteral("setPosition(%1,%2)").arg(position.x()).arg(position.y()));
        Q_EMIT moved(position);
    }
    // Leaves position_ as it was and emits no moved(), since there is no screen here to compute a
    // centre from.
    void center() override { record("center"); }
    void setTitle(const QString &title) override { record(QStringLiteral("setTitle(%1)").arg(title)); }

    QSize size() const override { return size_; }
    QPoint position() const override { return position_; }
    double opacity() const override { return opacity_; }
    bool isAlwaysOnTop() const override { return onTop_; }
    QSize minimumSize() const override { return minimum_; }

    bool startSystemMove() override { return systemMoveAvailable; }
    bool startSystemResize(Qt::Edges) override { return systemMoveAvailable; }

private:
    void record(const QString &call) { calls.append(call); }
    void record(const char *call) { calls.append(QString::fromLatin1(call)); }

    bool visible_ = false;
    bool minimized_ = false;
    bool maximized_ = false;
    bool focused_ = false;
    double opacity_ = 1.0;
    bool onTop_ = false;
    // Until the setters run, both sizes are Qt's invalid QSize, -1 by -1, while the position is
    // 0,0.
    QSize minimum_;
    QSize size_;
    QPoint position_;
};

// Hot keys a test presses by hand.
class FakeSystemHotKey final : public SystemHotKey {
    Q_OBJECT
public:
    struct Registration {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Handler handler;
    };
    // Ordered by identifier, which is also the order in which press() runs the handlers that
    // match.
    std::map<QString, Registration> registered;
    int unregisterAllCalls = 0;

    bool registerHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &identifier,
                        Handler handler) override
    {
        // Registering an identifier again replaces its key and handler. Two identifiers may hold
        // the same combination, as no conflict is reported.
        registered[identifier] = Registration{key, modifiers, std::move(handler)};
        return true;
    }
    void unregisterHotKey(const QString &identifier) override { registered.erase(identifier); }
    void unregisterAll() override
    {
        ++unregisterAllCalls;
        registered.clear();
    }
    // Presses every registered hot key of that combination; false when none is.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        bool any = false;
        // Modifiers must match exactly: pressing Ctrl+Shift+A does not run a handler registered
        // for Ctrl+A. An entry with an empty handler is passed over and does not make the result
        // true.
        for (auto &[id, registration] : registered)
            if (registration.key == key && registration.modifiers == modifiers && registration.handler) {
                registration.handler();
                any = true;
            }
        return any;
    }
};

// A tray whose host a test turns on and off; it counts the icons it was asked to set.
class FakeTrayService final : public TrayService {
    Q_OBJECT
public:
    bool available = true;
    int setIconCalls = 0;
    QString iconPath;
    QList<TrayMenuItem> items;

    bool isAvailable() const override { return available; }
    void setIcon(const QString &assetPath) override
    {
        ++setIconCalls;
        iconPath = assetPath;
        // Set whatever available says, and not reset by any later call, so isIconShown() stays
        // true after the first icon.
        shown_ = true;
    }
    void setContextMenu(const QList<TrayMenuItem> &menu) override { items = menu; }
    void popUpContextMenu() override { ++popUps; }
    bool isIconShown() const override { return shown_; }
    QList<TrayMenuItem> menuItems() const override { return items; }
    int popUps = 0;

    // The key is passed on without a look at items, so a test can also send one that the current
    // menu does not hold.
    void click(const QString &key) { Q_EMIT menuItemClicked(key); }
    void leftDown() { Q_EMIT mouseLeftDown(); }

private:
    bool shown_ = false;
};

// A clipboard a test writes: copy() as another program does, ownCopy() as one of this
// program's text fields does, secretCopy() as a password manager does; readFails makes
// the next read throw.
class FakeClipboardWatcher final : public ClipboardWatcher {
    Q_OBJECT
public:
    // Passing std::nullopt stands for a clipboard that holds no text.
    void copy(std::optional<QString> text) { write(std::move(text), false); }
    void ownCopy(QString text) { write(std::move(text), true); }
    void secretCopy(QString text) { write(std::move(text), false, true); }
    // Stays in force until the test clears it: each text() call throws while it is true.
    bool readFails = false;
    int startCalls = 0;
    int stopCalls = 0;

    std::optional<QString> text() const override
    {
        if (readFails)
            throw std::runtime_error("the clipboard cannot be read");
        return text_;
    }
    bool isOwnContent() const override { return own_; }
    bool isSecret() const override { return secret_; }

protected:
    void startWatching() override { ++startCalls; }
    void stopWatching() override { ++stopCalls; }

private:
    // Replaces the text and both flags together before notifying, so a listener that reads back at
    // once sees flags that belong to this text. A plain copy() after secretCopy() thus clears the
    // secret mark.
    void write(std::optional<QString> text, bool own, bool secret = false)
    {
        text_ = std::move(text);
        own_ = own;
        secret_ = secret;
        notifyChanged();
    }
    std::optional<QString> text_;
    bool own_ = false;
    bool secret_ = false;
};
