#pragma once

#include <QByteArray>
#include <QString>

// The editor fonts registered with the text renderer, by key. A font file names its own
// family ("LXGW WenKai", not the key it is stored under), so whoever draws with a key
// asks for the family it was registered as.
namespace FontRegistry {

// Registers the font in `bytes` under `key`, replacing the font the key had. False when
// the bytes hold no font the renderer accepts; the key then keeps what it had.
bool registerFont(const QString &key, const QByteArray &bytes);
// Whether `bytes` hold a font the renderer accepts; nothing is registered.
bool holdsFont(const QByteArray &bytes);
bool isRegistered(const QString &key);
// The family of the key's registered font; the key itself when none is registered.
QString family(const QString &key);
// Forgets every registration (tests).
void reset();

} // namespace FontRegistry
