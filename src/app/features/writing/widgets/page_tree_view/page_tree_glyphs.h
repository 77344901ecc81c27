#pragma once

#include "app/widgets/button/glyph.h"

#include <QString>
#include <initializer_list>

// The glyphs of the page tree, by the first name the icon set has.
namespace pageTreeGlyphs {

inline QString firstOf(std::initializer_list<const char *> names, const QString &fallback)
{
    for (const char *name : names) {
        const QString glyph = QString::fromLatin1(name);
        if (glyphExists(glyph))
            return glyph;
    }
    return fallback;
}

// Fetch from the server: the download button and the `syncToLocal` entry.
inline QString download()
{
    static const QString glyph = firstOf({"download", "cloud_download", "sync_to_local"}, Glyphs::sync);
    return glyph;
}
// Send to the server: the `syncToCloud` entry.
inline QString upload() { return firstOf({"upload", "cloud_upload", "sync_to_cloud"}, Glyphs::sync); }
inline QString refresh() { return firstOf({"refresh", "sync"}, Glyphs::sync); }
inline QString recent() { return firstOf({"history", "recent", "clock", "time"}, Glyphs::search); }
inline QString switchNotebook() { return firstOf({"swap", "switch", "notebook", "book"}, Glyphs::more); }
inline QString childPage() { return firstOf({"add_child", "subdirectory", "add"}, Glyphs::add); }

} // namespace pageTreeGlyphs
