#pragma once

#include <QUrl>

// Opens web and mail links in the user's programs. Only http, https and mailto
// addresses are opened; anything else (file:, javascript:, a custom scheme from a
// page's text) is refused.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether the address was handed to the system.
    bool launch(const QUrl &url);
    static bool isAllowed(const QUrl &url);

protected:
    virtual bool openExternally(const QUrl &url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
protected:
    bool openExternally(const QUrl &url) override;
};
