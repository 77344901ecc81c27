#include "app/widgets/overlay/open_link.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/url_launcher.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/logger.h"

bool openLink(const QUrl &url)
{
    const std::shared_ptr<UrlLauncher> launcher = PlatformLayers::get().urlLauncher;
    if (!launcher)
        return false;
    if (launcher->launch(url))
        return true;
    // A refused scheme is the launcher's to log; a link the system failed on is said.
    if (UrlLauncher::isAllowed(url)) {
        Logger::info(QStringLiteral("the system did not open a link of scheme \"%1\"").arg(url.scheme()));
        StyledToast::fail(VeluLocalizations().openLinkFailed());
    }
    return false;
}
