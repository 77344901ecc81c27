#pragma once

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

} // namespace editor_background
