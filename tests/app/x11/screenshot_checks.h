#pragma once

#include <QImage>

// How many pixels, sampled every 7 px across and down, differ from the top-left corner's
// colour: a screenshot of a drawn screen has many, an empty window next to none.
inline int sampledPixelsUnlikeTheCorner(const QImage &picture)
{
    int distinct = 0;
    const QRgb background = picture.pixel(2, 2);
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            distinct += picture.pixel(x, y) != background;
    return distinct;
}
