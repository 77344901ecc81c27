/*
 * Sorts a clicked link's address into open or ignore, and hands on only those judged open.
 */
#include "app/features/markdown_render/markdown_links.h"

#include "app/core/platform/url_launcher.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/widgets/overlay/open_link.h"

#include <QUrl>

MarkdownLinkAction markdownLinkAction(const QString &href)
{
    if (href.startsWith(QLatin1String(markdown_html::tagLinkPrefix)))
        return MarkdownLinkAction::ignore;
    const QUrl url(href, QUrl::StrictMode);
    // An address without a scheme, such as "notes/a.md", is relative and stops here.
    if (!url.isValid() || url.isRelative())
        return MarkdownLinkAction::ignore;
    return UrlLauncher::isAllowed(url) ? MarkdownLinkAction::open : MarkdownLinkAction::ignore;
}

bool followMarkdownLink(const QString &href)
{
    if (markdownLinkAction(href) != MarkdownLinkAction::open)
        return false;
    // Parsed strictly again, as in the check, so what opens is the address that was judged.
    return openLink(QUrl(href, QUrl::StrictMode));
}
