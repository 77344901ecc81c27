#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Markdown to the HTML the preview shows, parsed with VelumarkExtensionSet: GitHub
// Flavored Markdown through cmark-gfm in its safe mode (tables, strikethrough with two
// tildes, autolinks, every line break inside a paragraph a hard break) and our own
// inline syntaxes, tried at each position before the standard ones (so never inside
// code spans or after an escape): "#word" becomes a tag link to "$$word", ":name:" a
// known emoji.
// Raw HTML in the page shows as the text it is, never as markup. A link shows as a link
// only when a click opens it (markdownLinkAction; tag links stay links that do nothing);
// an image whose address is not http or https shows the fallback picture instead.
// The HTML is shaped for QTextDocument's subset: block quotes are indented blocks whose
// bars the view draws (at most maxQuoteDepth deep; deeper quotes share the deepest
// indent), a code block is a one-cell table for its fill; no tables are nested.
namespace markdown_html {

// The picture shown for an image that may not be loaded, and its height.
inline constexpr char fallbackImage[] = "qrc:/assets/imgs/ginger-cat-sleep.png";
inline constexpr int fallbackImageHeight = 100;
// The address prefix of tag links.
inline constexpr char tagLinkPrefix[] = "$$";

// Block quotes deeper than this are drawn at this depth.
inline constexpr int maxQuoteDepth = 8;

// A paragraph of more lines than this, a code block of more lines, a bullet list of more
// items or a table of more rows is written as parts of this many, one below the other
// with no space between, so that it looks whole: Qt lays out a block and a table in one
// go (a 1 MB paragraph took 2.4 s, a 1 MB table 41 s, in one turn of the event loop) and
// reads a list in time growing with the square of its items. The columns of a table so
// cut are of one width, and its parts meet in one rule. Ordered lists stay whole: Qt 6.4
// numbers every list from one.
inline constexpr int blockPartLines = 100;
// A line of a paragraph longer than longLineBytes of HTML is cut into parts of about
// linePartBytes, after a space where one is near (else between two characters): Qt lays
// a block out in one go, in time growing faster than its length, so a paragraph that is
// one line of 1 MB took 1.7 s in one turn. Each cut starts a new line in the preview;
// lines of an ordinary paragraph's length are never cut.
inline constexpr qsizetype longLineBytes = 16 * 1024;
inline constexpr qsizetype linePartBytes = 4 * 1024;
// A table row of more HTML than this is written across tables of about this much of it.
inline constexpr qsizetype tablePartBytes = 16 * 1024;

QString render(const QString &markdown);
// The same HTML in pieces, each at least `pieceBytes` of UTF-8 long but the last, that
// each end at the end of a line of the HTML: between small blocks, between the blocks,
// rows, items or lines of a long one. A view shows the first piece at once, read alone.
// Together they are render(markdown).
QStringList renderPieces(const QString &markdown, qsizetype pieceBytes);

// Whether pictures may be loaded from `url`: http and https addresses with a host.
bool isWebAddress(const QUrl &url);

}  // namespace markdown_html
