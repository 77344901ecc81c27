/*
 * Loads the user's custom picture, paints it scaled to cover a target, and works out how strongly
 * a surface colour must be laid over it to keep icons readable. paintCover and plateBehind both
 * map the target to the picture through coverSource, so the plate is judged on the pixels that get
 * painted, provided both receive the same image and target. read and plateBehind each remember
 * their last result in a function static: repeated calls with unchanged input skip the decoding or
 * the pixel scan, while alternating inputs recompute each time.
 */
#include "app/core/theme/editor_background.h"

#include "app/core/global/global.h"
#include "domain/entities/profile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace editor_background {

Background read(const Profile *profile)
{
    // A null profile, or one without desktop settings, counts as "default" and so yields no
    // picture.
    const QString setting = profile && profile->desktopSetting ? profile->desktopSetting->editorBackground
                                                               : QStringLiteral("default");
    if (setting != QLatin1String("custom") || Global::dataPath.isEmpty())
        return {};
    const QString file = Global::dataPath + QStringLiteral("/backgrounds/") + QStringLiteral("custom.png");
    const QFileInfo info(file);
    if (!info.isFile())
        return {};

    struct Cached {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        QImage image;
    };
    static Cached cached;
    // Path, modification time and size stand in for the file's content. A failed decode is stored
    // too: its null image stays cached, and the file is not tried again until one of the three
    // changes.
    if (cached.path != file || cached.modified != info.lastModified() || cached.size != info.size()) {
        QImageReader reader(file);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        cached = {file, info.lastModified(), info.size(), reader.read()};
    }
    if (cached.image.isNull())
        return {};
    return {file, cached.image};
}

namespace {

// The part of the picture that lands on `part` of the target it covers (aspect kept,
// centred, cropped).
QRectF coverSource(const QImage &image, const QRect &target, const QRectF &part)
{
    // For a 400x200 picture on a 100x100 target, the scaled size is 200x100, both factors are 2
    // and the crop origin is (50, 0). The whole target then maps to the picture's middle square: x
    // 100, y 0, 200x200.
    const QSizeF scaled = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const qreal sx = image.width() / scaled.width();
    const qreal sy = image.height() / scaled.height();
    const QPointF origin((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2);
    const QPointF at = part.topLeft() - QPointF(target.topLeft()) + origin;
    return QRectF(at.x() * sx, at.y() * sy, part.width() * sx, part.height() * sy);
}

// Relative luminance from 0 (black) to 1 (white). The channels are linearised before they are
// weighted, and alpha is ignored.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Mixes per channel, using only `alpha` and not the colours' own: 0 gives `below`, 1 gives `top`.
QColor over(const QColor &top, const QColor &below, double alpha)
{
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha), top.greenF() * alpha + below.greenF() * (1 - alpha),
                            top.blueF() * alpha + below.blueF() * (1 - alpha));
}

} // namespace

// Symmetric in its arguments. Equal colours give 1; black and white give 1.05 / 0.05 = 21.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void paintCover(QPainter &painter, const QRect &target, const QImage &image)
{
    if (image.isNull() || target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target), image, coverSource(image, target, QRectF(target)));
}

QColor plateBehind(const QImage &image, const QRect &target, const QRect &region, const QColor &ink,
                   const QColor &surface, double minimum)
{
    const QRect shown = region.intersected(target);
    if (image.isNull() || shown.isEmpty())
        return Qt::transparent;
    struct Cached {
        qint64 image = 0;
        QRect target, region;
        QRgb ink = 0, surface = 0;
        double minimum = 0;
        QColor plate;
    };
    static Cached cached;
    // cacheKey identifies the pixel data without comparing pixels. The clipped region is the one
    // compared, so parts outside the target do not cause a recompute.
    if (cached.image == image.cacheKey() && cached.target == target && cached.region == shown && cached.ink == ink.rgba() &&
        cached.surface == surface.rgba() && cached.minimum == minimum)
        return cached.plate;

    // The colours of the picture behind the region, a sample of it: the icons sit
    // anywhere along the bar, so the part with the least contrast decides.
    const QRect source = coverSource(image, target, QRectF(shown)).toAlignedRect().intersected(image.rect());
    // The fixed 48x6 size bounds the work to 288 pixels a step, whatever the picture's size;
    // smooth scaling averages neighbouring pixels.
    const QImage sample = image.copy(source).scaled(48, 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    // Opaque when nothing less will do.
    QColor plate = surface;
    // Tries alpha 0, 0.05 and so on up to 0.95 and keeps the first at which every sampled pixel
    // passes: if 0.30 fails and 0.35 passes, the plate gets 0.35. One failing pixel ends a step
    // early.
    for (int step = 0; step < 20; ++step) {
        const double alpha = step / 20.0;
        bool enough = true;
        for (int y = 0; y < sample.height() && enough; ++y)
            for (int x = 0; x < sample.width() && enough; ++x)
                enough = contrastRatio(ink, over(surface, QColor(sample.pixel(x, y)), alpha)) >= minimum;
        if (enough) {
            plate.setAlphaF(alpha);
            break;
        }
    }
    cached = {image.cacheKey(), target, shown, ink.rgba(), surface.rgba(), minimum, plate};
    return plate;
}

} // namespace editor_background
