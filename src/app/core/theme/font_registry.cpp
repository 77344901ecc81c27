/*
 * Keeps a process-wide table from a font key to the id and family under which Qt's font database
 * loaded it. registerFont fills the table, family translates a key for drawing, and reset unloads
 * what was registered. Each stored id owns one loaded font, so an entry is replaced or dropped
 * together with a removeApplicationFont call.
 */
#include "app/core/theme/font_registry.h"

#include <QFontDatabase>
#include <QHash>

namespace {
struct Registered {
    int id = -1;
    QString family;
};

QHash<QString, Registered> &registry()
{
    static QHash<QString, Registered> fonts;
    return fonts;
}
} // namespace

namespace FontRegistry {

bool registerFont(const QString &key, const QByteArray &bytes)
{
    if (key.isEmpty() || bytes.isEmpty())
        return false;
    // The new font is loaded before the old one is touched, so the early returns below leave the
    // key's current font working.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        // Without a family name nothing could draw with the font, so the id is released here
        // instead of staying loaded without an entry.
        QFontDatabase::removeApplicationFont(id);
        return false;
    }
    const auto old = registry().constFind(key);
    if (old != registry().cend())
        QFontDatabase::removeApplicationFont(old->id);
    // Only the first family is kept, even when the data holds several.
    registry().insert(key, Registered{id, families.constFirst()});
    return true;
}

// Has to load the font to test it, then unloads it at once; the table is not involved.
bool holdsFont(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return false;
    const bool named = !QFontDatabase::applicationFontFamilies(id).isEmpty();
    QFontDatabase::removeApplicationFont(id);
    return named;
}

bool isRegistered(const QString &key)
{
    return registry().contains(key);
}

QString family(const QString &key)
{
    const auto it = registry().constFind(key);
    return it == registry().cend() ? key : it->family;
}

// Unloads the fonts first, since clearing the table loses the ids needed for that.
void reset()
{
    for (const Registered &font : std::as_const(registry()))
        QFontDatabase::removeApplicationFont(font.id);
    registry().clear();
}

} // namespace FontRegistry
