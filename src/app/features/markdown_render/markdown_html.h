#pragma once

#include <QString>
#include <QUrl>

// Markdown to the HTML the preview shows. GitHub Flavored Markdown through cmark-gfm in
// its safe mode (raw HTML is dropped, script and file links are emptied): tables,
// strikethrough with two tildes, autolinks, and every line break inside a paragraph a
// hard break. On top of it, our own inline syntaxes, tried at each position before the
// standard ones (so never inside code spans or after an escape): "#word" becomes a tag
// link to "$$word", ":name:" a known emoji.
// An image whose address is not http or https shows the fallback picture instead.
// The HTML is shaped for QTextDocument's subset (block quotes and code blocks become
// one-cell tables so they can carry a bar and a fill).
namespace markdown_html {

// The picture shown for an image that may not be loaded, and its height.
inline constexpr char fallbackImage[] = "qrc:/assets/imgs/ginger-cat-sleep.png";
inline constexpr int fallbackImageHeight = 100;
// The address prefix of tag links.
inline constexpr char tagLinkPrefix[] = "$$";

QString render(const QString &markdown);

// Whether pictures may be loaded from `url`: http and https addresses with a host.
bool isWebAddress(const QUrl &url);

}  // namespace markdown_html
