#pragma once

#include <QColor>
#include <QImage>
#include <QString>

struct Profile;
class QPainter;

// The user's custom editor background: the file "backgrounds/custom.png" of the data
// folder when the profile's desktop setting says "custom".
namespace editor_background {

struct Background {
    QString path;  // "" for none
    QImage image;  // null for none
};

// The background to show: none for another setting, a missing file, or a file that
// does not decode as a picture. The file is read by its content, not by its name (a
// JPEG saved under the name still shows). The scaffold and the side menu both ask;
// the picture is decoded once while the file stays the same.
Background read(const Profile *profile);
// Paints `image` over `target`, scaled to cover it (aspect kept, centred, cropped).
void paintCover(QPainter &painter, const QRect &target, const QImage &image);

// What to lay over the covering picture behind `region` (inside `target`) so that
// `ink` (the look's icons) keeps a contrast of `minimum` on every part of it: `surface`
// (the look's own background) as translucent as that allows, or transparent where the
// picture gives the contrast by itself (a light picture under the light look's dark
// icons). Colours are compared by the WCAG ratio.
QColor plateBehind(const QImage &image, const QRect &target, const QRect &region, const QColor &ink,
                   const QColor &surface, double minimum = 3.0);
double contrastRatio(const QColor &a, const QColor &b);

} // namespace editor_background
