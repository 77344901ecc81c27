#pragma once

#include <QList>
#include <QString>

// One editor font the user can pick. The key is what profiles store (they sync, so a
// key never changes once shipped) and names the font's file.
struct FontEntry {
    QString key;
    QString name;  // shown as it stands in both languages; "Custom" shows customFont
    bool isLocal = false;  // imported by the user rather than downloaded
};

namespace FontTable {

inline const QString systemKey = QStringLiteral("system");
inline const QString customKey = QStringLiteral("Custom");

// The fonts in the order the font dialog lists them after the system font.
const QList<FontEntry> &entries();
// The entry of exactly that key; null for a key not in the table ("system" included).
const FontEntry *find(const QString &key);
// Whether the key is the imported font's, in any letter case.
bool isCustom(const QString &key);

} // namespace FontTable
