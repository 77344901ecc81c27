#pragma once

#include <QRect>

class QCoreApplication;

// Qt places a tooltip within its screen's whole area, so one near the screen's edge
// can end under a panel or dock there. This keeps every tooltip of the application
// whole inside the screen's available area, as the menus are.
void keepToolTipsOnScreen(QCoreApplication &application);

// Where a tooltip of `tip` goes so that it lies whole inside `area` (moved, never
// resized; a tip larger than the area keeps its top left corner in it).
QRect tipInside(const QRect &tip, const QRect &area);
