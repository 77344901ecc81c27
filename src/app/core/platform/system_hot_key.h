#pragma once

#include <QObject>
#include <QString>
#include <Qt>
#include <functional>
#include <map>
#include <memory>

class QAbstractNativeEventFilter;

// System-wide hot keys: they fire while another program has the focus.
class SystemHotKey : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    using QObject::QObject;
    ~SystemHotKey() override = default;

    // Registers key with exactly these modifiers under an identifier; handler runs on
    // the event loop on each key press. False when the system refused it (another
    // program holds the combination, or this platform has no hot keys).
    virtual bool registerHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &identifier,
                                Handler handler) = 0;
    virtual void unregisterHotKey(const QString &identifier) = 0;
    // Removes every hot key this process holds.
    virtual void unregisterAll() = 0;

    // X11 when the program runs on an X server, else the null one (offscreen, Wayland).
    static std::shared_ptr<SystemHotKey> createForPlatform();
};

// No hot keys (offscreen, Wayland, systems without an implementation): registering
// answers false.
class NullSystemHotKey final : public SystemHotKey {
    Q_OBJECT
public:
    using SystemHotKey::SystemHotKey;
    bool registerHotKey(Qt::Key, Qt::KeyboardModifiers, const QString &, Handler) override { return false; }
    void unregisterHotKey(const QString &) override {}
    void unregisterAll() override {}
};

// A key grab on the X root window through Qt's own xcb connection. Each combination is
// also grabbed with NumLock and CapsLock held, which X counts as modifiers.
class X11SystemHotKey final : public SystemHotKey {
    Q_OBJECT
public:
    // Null when there is no X connection.
    static std::shared_ptr<X11SystemHotKey> create();
    ~X11SystemHotKey() override;

    bool registerHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &identifier,
                        Handler handler) override;
    void unregisterHotKey(const QString &identifier) override;
    void unregisterAll() override;

    // Called by the native event filter with an X key press (tests reach it too).
    bool handleKeyPress(quint8 keycode, quint16 state);

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        Handler handler;
    };
    class Filter;

    X11SystemHotKey(void *connection, quint32 root);
    void ungrab(const Grab &grab);
    quint16 numLockMask() const;

    void *connection_;
    quint32 root_;
    quint16 numLock_ = 0x10; // Mod2 until the server's mapping is read
    std::unique_ptr<Filter> filter_;
    std::map<QString, Grab> grabs_;
};
