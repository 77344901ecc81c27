#pragma once

#include <QString>

// What a click on a link of rendered markdown does. Tag links ("$$" and the tag) do
// nothing; web and mail addresses (http, https, mailto) open in the user's programs;
// anything else (javascript:, file:, ftp:, a custom scheme from the page's text) is
// refused. `href` is the address in its encoded form, as the HTML carries it ("%20"
// stays "%20": a decoded space would not parse).
enum class MarkdownLinkAction { ignore, open };

MarkdownLinkAction markdownLinkAction(const QString &href);

// Applies the action: opens the address with the platform's URL launcher when allowed.
// True when it was handed to the system.
bool followMarkdownLink(const QString &href);
