/*
 * Moves tooltips that reach outside their screen's available area back into it. One event filter
 * on the application watches widgets being shown or moved, and `tipInside` works out the new
 * position.
 */
#include "app/widgets/overlay/tooltip_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

class ToolTipPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt's tooltip label is a private class, so it is recognised by its class name.
        if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && watched->isWidgetType() &&
            watched->inherits("QTipLabel")) {
            auto *tip = static_cast<QWidget *>(watched);
            const QScreen *screen = tip->screen() ? tip->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                const QRect placed = tipInside(tip->frameGeometry(), screen->availableGeometry());
                // `move` brings a new Move event to this filter. Moving only on a difference lets
                // that second pass end the recursion.
                if (placed.topLeft() != tip->frameGeometry().topLeft())
                    tip->move(placed.topLeft());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QRect tipInside(const QRect &tip, const QRect &area)
{
    if (area.isEmpty())
        return tip;
    QRect placed = tip;
    // QRect's right edge is left + width - 1, hence the + 1. In an area 1920 wide from 0, a tip
    // 200 wide at 1800 moves to 1720. The outer `max` wins for a tip wider than the area.
    placed.moveLeft(std::max(area.left(), std::min(tip.left(), area.right() + 1 - tip.width())));
    placed.moveTop(std::max(area.top(), std::min(tip.top(), area.bottom() + 1 - tip.height())));
    return placed;
}

void keepToolTipsOnScreen(QCoreApplication &application)
{
    // Later calls find the filter set and add no second one.
    static ToolTipPlacement *installed = nullptr;
    if (installed)
        return;
    installed = new ToolTipPlacement(&application);
    application.installEventFilter(installed);
}
