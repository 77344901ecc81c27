/*
 * Grabs key combinations on the X root window, so that they reach this program while another one
 * has the focus, and runs the handler stored for each. registerHotKey turns the Qt key into a
 * keycode, asks the server for the grabs and stores them under the identifier. A native event
 * filter later hands key presses to handleKeyPress, which compares them with the stored keycodes
 * and modifier masks, leaving the lock keys out. Without an X connection createForPlatform gives
 * the null implementation.
 */
#include "app/core/platform/system_hot_key.h"

#include "core/utils/logger.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Offscreen the interface exists but holds no connection.
    return x11 ? x11->connection() : nullptr;
}

// The X keysym of a Qt key: letters and digits are their Latin-1 codes, function keys
// have their own range.
xcb_keysym_t keysymOf(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    // F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1));
    if (key == Qt::Key_Space)
        return 0x20;
    // Zero stands for a key that has no mapping here, which registerHotKey refuses.
    return 0;
}

quint16 x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

std::shared_ptr<SystemHotKey> SystemHotKey::createForPlatform()
{
    if (auto x11 = X11SystemHotKey::create())
        return x11;
    return std::make_shared<NullSystemHotKey>();
}

class X11SystemHotKey::Filter final : public QAbstractNativeEventFilter {
public:
    explicit Filter(X11SystemHotKey *owner) : owner_(owner) {}
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        // The top bit only marks an event that a client sent artificially, so it is masked off
        // before the type is compared.
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        return owner_->handleKeyPress(press->detail, press->state);
    }

private:
    X11SystemHotKey *owner_;
};

std::shared_ptr<X11SystemHotKey> X11SystemHotKey::create()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return nullptr;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return nullptr;
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<X11SystemHotKey>(new X11SystemHotKey(connection, screens.data->root));
}

X11SystemHotKey::X11SystemHotKey(void *connection, quint32 root)
    : connection_(connection), root_(root), filter_(std::make_unique<Filter>(this))
{
    qGuiApp->installNativeEventFilter(filter_.get());
}

X11SystemHotKey::~X11SystemHotKey()
{
    // The application may already be gone at shutdown. The grabs are released only while Qt still
    // holds the same connection, as the stored pointer must not be used after it has closed.
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(filter_.get());
    if (x11Connection() == connection_)
        unregisterAll();
}

quint16 X11SystemHotKey::numLockMask() const
{
    auto *c = static_cast<xcb_connection_t *>(connection_);
    quint16 mask = 0;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *numLock = symbols ? xcb_key_symbols_get_keycode(symbols, 0xff7f /* Num_Lock */) : nullptr;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (reply && numLock) {
        // The reply is a table of eight modifiers with perModifier keycodes each. With 4 per
        // modifier, Num Lock found at index 16 belongs to modifier 4, so the mask is 1 << 4 =
        // 0x10.
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (const xcb_keycode_t *n = numLock; *n != XCB_NO_SYMBOL; ++n)
                    if (codes[modifier * perModifier + i] == *n)
                        mask = quint16(1u << modifier);
    }
    std::free(reply);
    std::free(numLock);
    if (symbols)
        xcb_key_symbols_free(symbols);
    return mask ? mask : quint16(XCB_MOD_MASK_2);
}

bool X11SystemHotKey::registerHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &identifier,
                                     Handler handler)
{
    // Registering an identifier again replaces its grab. The old one is gone even if the new one
    // fails below.
    unregisterHotKey(identifier);
    auto *c = static_cast<xcb_connection_t *>(connection_);
    const xcb_keysym_t keysym = keysymOf(key);
    if (!keysym)
        return false;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = symbols ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
    // A keysym may sit on several keys; the first is grabbed. A key missing from the keyboard
    // mapping has no keycode and ends in false.
    const xcb_keycode_t keycode = codes ? codes[0] : XCB_NO_SYMBOL;
    std::free(codes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    if (keycode == XCB_NO_SYMBOL)
        return false;

    const quint16 mask = x11Modifiers(modifiers);
    numLock_ = numLockMask();
    const quint16 numLock = numLock_;
    // X matches the modifiers of a grab exactly, so each lock state needs its own. For Ctrl with
    // NumLock at 0x10 the masks are 0x04, 0x14, 0x06 and 0x16.
    const std::vector<quint16> variants{mask, quint16(mask | numLock), quint16(mask | XCB_MOD_MASK_LOCK),
                                        quint16(mask | numLock | XCB_MOD_MASK_LOCK)};
    // The requests are all sent before the first answer is awaited. Being checked, they bring
    // their errors to xcb_request_check instead of the event queue.
    std::vector<xcb_void_cookie_t> cookies;
    for (const quint16 variant : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, root_, variant, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            // 10 (BadAccess): another program holds this combination.
            Logger::info(QStringLiteral("the hot key %1 is held by another program (X error %2)")
                                .arg(identifier)
                                .arg(int(error->error_code)));
            refused = true;
            std::free(error);
        }
    }
    const Grab grab{keycode, mask, std::move(handler)};
    // One refused variant fails the whole registration. The variants that were granted are given
    // back, or the key would work in some lock states only.
    if (refused) {
        ungrab(grab);
        return false;
    }
    grabs_[identifier] = grab;
    return true;
}

void X11SystemHotKey::ungrab(const Grab &grab)
{
    auto *c = static_cast<xcb_connection_t *>(connection_);
    const quint16 numLock = numLock_;
    for (const quint16 variant : {grab.modifiers, quint16(grab.modifiers | numLock),
                                  quint16(grab.modifiers | XCB_MOD_MASK_LOCK),
                                  quint16(grab.modifiers | numLock | XCB_MOD_MASK_LOCK)})
        xcb_ungrab_key(c, grab.keycode, root_, variant);
    // A round trip, so the server has released the keys before anyone grabs them again.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11SystemHotKey::unregisterHotKey(const QString &identifier)
{
    const auto it = grabs_.find(identifier);
    if (it == grabs_.end())
        return;
    ungrab(it->second);
    grabs_.erase(it);
}

void X11SystemHotKey::unregisterAll()
{
    for (const auto &[identifier, grab] : grabs_)
        ungrab(grab);
    grabs_.clear();
}

bool X11SystemHotKey::handleKeyPress(quint8 keycode, quint16 state)
{
    const quint16 ignored = quint16(numLock_ | XCB_MOD_MASK_LOCK);
    // State 0x16 with NumLock at 0x10 leaves 0x04, plain Ctrl. The 0xff drops the mouse button
    // bits above the eight modifiers.
    const quint16 held = quint16(state & ~ignored & 0xff);
    for (const auto &[identifier, grab] : grabs_) {
        if (grab.keycode != keycode || grab.modifiers != held)
            continue;
        // Later on the event loop: the handler may show windows and open dialogs.
        const Handler handler = grab.handler;
        // The handler is copied because the grab may be unregistered before the timer fires. With
        // this object as context, the call is dropped if the object is destroyed first.
        QTimer::singleShot(0, this, [handler] {
            if (handler)
                handler();
        });
        // True makes the filter swallow the event, so Qt does not handle the press as well.
        return true;
    }
    return false;
}
