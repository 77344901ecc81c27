/*
 * Shows the program's icon in the system tray and passes clicks and menu choices on as signals.
 * setIcon creates the icon on its first call and afterwards changes its picture. setContextMenu
 * builds a fresh menu from the given items each time, and a chosen entry is reported by its key.
 */
#include "app/core/platform/tray_service.h"

#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

QtTrayService::QtTrayService(QObject *parent) : TrayService(parent) {}

QtTrayService::~QtTrayService()
{
    if (icon_)
        icon_->hide();
}

bool QtTrayService::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayService::setIcon(const QString &assetPath)
{
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                Q_EMIT mouseLeftDown();
            else if (reason == QSystemTrayIcon::Context)
                Q_EMIT mouseRightDown();
        });
    }
    // A built-in resource of that name wins over a file on disk.
    const QString resource = QStringLiteral(":/") + assetPath;
    QIcon picture(QFile::exists(resource) ? resource : assetPath);
    if (picture.isNull())
        picture = QIcon(QStringLiteral(":/assets/imgs/logo.png"));
    icon_->setIcon(picture);
    icon_->show();
}

void QtTrayService::setContextMenu(const QList<TrayMenuItem> &items)
{
    items_ = items;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu"));
    for (const TrayMenuItem &item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setObjectName(item.key);
        action->setEnabled(!item.disabled);
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT menuItemClicked(key); });
    }
    if (icon_)
        icon_->setContextMenu(menu.get());
    // The old menu is deleted here, after the icon has been given the new one, so the icon is not
    // left with a deleted menu.
    menu_ = std::move(menu);
}

void QtTrayService::popUpContextMenu()
{
    if (menu_)
        menu_->popup(QCursor::pos());
}

bool QtTrayService::isIconShown() const
{
    return icon_ && icon_->isVisible();
}
