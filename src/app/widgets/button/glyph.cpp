/*
 * Renders named SVG icons from the resources in a chosen colour, keeping the source of each name
 * in memory after its first use.
 */
#include "app/widgets/button/glyph.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QByteArray svgSource(const QString &name)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return *it;
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly)) data = file.readAll();
    // A file that cannot be opened is cached as empty too, so later lookups do not try it again.
    cache.insert(name, data);
    return data;
}

}  // namespace

bool glyphExists(const QString &name)
{
    return !svgSource(name).isEmpty();
}

QPixmap glyphPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QByteArray svg = svgSource(name);
    if (svg.isEmpty() || size <= 0) return {};
    // HexRgb drops the alpha, which the painter's opacity applies instead.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // A size of 16 at a ratio of 1.5 gives 24 pixels. The pixmap gets its ratio only after
    // painting, so the painter works in raw pixels.
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, px, px));
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon glyphIcon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(glyphPixmap(name, color, size, 1.0));
    icon.addPixmap(glyphPixmap(name, color, size, 2.0));
    return icon;
}
