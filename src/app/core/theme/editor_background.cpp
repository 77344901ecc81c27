#include "app/core/theme/editor_background.h"

#include "app/core/global/global.h"
#include "domain/entities/profile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace editor_background {

Background read(const Profile *profile)
{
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

void paintCover(QPainter &painter, const QRect &target, const QImage &image)
{
    if (image.isNull() || target.isEmpty())
        return;
    const QSizeF scaled = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const qreal sx = image.width() / scaled.width();
    const qreal sy = image.height() / scaled.height();
    // The part of the picture that lands on the target, centred.
    const QRectF source((scaled.width() - target.width()) / 2 * sx, (scaled.height() - target.height()) / 2 * sy,
                        target.width() * sx, target.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(target), image, source);
}

} // namespace editor_background
