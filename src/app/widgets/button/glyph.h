#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// A glyph is the name of one of our SVG icons (":/icons/<name>.svg"). They are drawn
// in one colour: the artwork uses currentColor, replaced when rendered.
namespace Glyphs {
inline const QString close = QStringLiteral("close");
inline const QString check = QStringLiteral("check");
inline const QString eye = QStringLiteral("eye");
inline const QString eyeOff = QStringLiteral("eye_off");
inline const QString more = QStringLiteral("more");
inline const QString add = QStringLiteral("add");
inline const QString edit = QStringLiteral("edit");
inline const QString delete_ = QStringLiteral("delete");
inline const QString search = QStringLiteral("search");
inline const QString settings = QStringLiteral("settings");
inline const QString copy = QStringLiteral("copy");
inline const QString exportFile = QStringLiteral("export");
inline const QString link = QStringLiteral("link");
inline const QString info = QStringLiteral("info");
inline const QString sync = QStringLiteral("sync");
inline const QString chevronRight = QStringLiteral("chevron_right");
inline const QString chevronDown = QStringLiteral("chevron_down");
}  // namespace Glyphs

// The glyph at `size` logical pixels in `color`; a null pixmap for an unknown name.
QPixmap glyphPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
QIcon glyphIcon(const QString &name, const QColor &color, int size);
bool glyphExists(const QString &name);
