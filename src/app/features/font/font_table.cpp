/*
 * Holds the fixed list of selectable fonts and looks keys up by linear scan; the list is built
 * once, on the first call, so pointers from find() stay valid while the program runs.
 */
#include "app/features/font/font_table.h"

namespace FontTable {

const QList<FontEntry> &entries()
{
    static const QList<FontEntry> fonts{
        {customKey, QStringLiteral("自定义字体"), true},
        {QStringLiteral("LXGWWenKai"), QStringLiteral("霞鹜文楷"), false},
        {QStringLiteral("HarmonyOS"), QStringLiteral("鸿蒙字体"), false},
        {QStringLiteral("FangZhengShuSong"), QStringLiteral("方正书宋"), false},
        {QStringLiteral("MaoKenWangTangYuanTi"), QStringLiteral("猫啃网糖圆体"), false},
        {QStringLiteral("ZhuShiTi"), QStringLiteral("竹石体"), false},
    };
    return fonts;
}

const FontEntry *find(const QString &key)
{
    for (const FontEntry &entry : entries())
        if (entry.key == key)
            return &entry;
    return nullptr;
}

bool isCustom(const QString &key)
{
    // Looser than find(), which compares exactly: "custom" passes here but gets null there.
    return key.toLower() == QLatin1String("custom");
}

} // namespace FontTable
