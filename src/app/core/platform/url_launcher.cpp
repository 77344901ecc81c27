/*
 * Checks a link's scheme and target, then passes an accepted one to the virtual openExternally,
 * which the desktop class answers through QDesktopServices.
 */
#include "app/core/platform/url_launcher.h"

#include "core/utils/logger.h"

#include <QDesktopServices>

bool UrlLauncher::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto URL keeps its recipient in the path and has no host, so here the path must be
    // filled.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool UrlLauncher::launch(const QUrl &url)
{
    if (!isAllowed(url)) {
        Logger::info(QStringLiteral("refused to open a link of scheme \"%1\"").arg(url.scheme()));
        return false;
    }
    return openExternally(url);
}

bool DesktopUrlLauncher::openExternally(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
