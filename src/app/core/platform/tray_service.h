#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// One entry of the tray menu: a keyed item or a separator.
struct TrayMenuItem {
    QString key;
    QString label;
    bool disabled = false;
    bool separator = false;
    bool operator==(const TrayMenuItem &) const = default;

    static TrayMenuItem item(QString key, QString label) { return {std::move(key), std::move(label)}; }
    static TrayMenuItem separatorItem() { return {QString(), QString(), true, true}; }
};

// The icon in the system tray and its menu.
class TrayService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayService() override = default;

    // Whether a tray host runs (GNOME without an extension and bare X servers have none).
    virtual bool isAvailable() const = 0;
    // Sets (or replaces) the icon and shows it: one icon however often it is called.
    virtual void setIcon(const QString &assetPath) = 0;
    virtual void setContextMenu(const QList<TrayMenuItem> &items) = 0;
    virtual void popUpContextMenu() = 0;
    virtual bool isIconShown() const = 0;
    virtual QList<TrayMenuItem> menuItems() const = 0;

Q_SIGNALS:
    void mouseLeftDown();
    void mouseRightDown();
    void menuItemClicked(const QString &key);
};

// QSystemTrayIcon with a QMenu; the asset path is looked up in the resources.
class QtTrayService final : public TrayService {
    Q_OBJECT
public:
    explicit QtTrayService(QObject *parent = nullptr);
    ~QtTrayService() override;

    bool isAvailable() const override;
    void setIcon(const QString &assetPath) override;
    void setContextMenu(const QList<TrayMenuItem> &items) override;
    void popUpContextMenu() override;
    bool isIconShown() const override;
    QList<TrayMenuItem> menuItems() const override { return items_; }

    QSystemTrayIcon *icon() const { return icon_; }

private:
    QSystemTrayIcon *icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QList<TrayMenuItem> items_;
};
