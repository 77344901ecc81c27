#include "app/features/markdown_render/markdown_html.h"

#include "app/features/markdown_render/markdown_links.h"
#include "app/features/markdown_render/velumark_extension_set.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace markdown_html {
namespace {

struct ParserDeleter {
    void operator()(cmark_parser *p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node *n) const { cmark_node_free(n); }
};

cmark_node *textNode(const char *literal, std::size_t length)
{
    cmark_node *node = cmark_node_new(CMARK_NODE_TEXT);
    const std::string text(literal, length);
    cmark_node_set_literal(node, text.c_str());
    return node;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An http or https address of the plainest kind, decided without parsing it into a QUrl
// (a 1 MB page holds thousands): a host of letters, digits, dots and dashes, an optional
// port, then only characters that need no encoding, or valid escapes. Every such address
// is one QUrl takes as a web address; anything else is asked of QUrl.
bool isPlainWebAddress(std::string_view url)
{
    std::size_t at;
    if (url.starts_with("https://"))
        at = 8;
    else if (url.starts_with("http://"))
        at = 7;
    else
        return false;
    const std::size_t hostStart = at;
    while (at < url.size() && (std::isalnum(static_cast<unsigned char>(url[at])) || url[at] == '.' || url[at] == '-'))
        ++at;
    if (at == hostStart)
        return false;
    if (at < url.size() && url[at] == ':') {
        const std::size_t portStart = ++at;
        while (at < url.size() && std::isdigit(static_cast<unsigned char>(url[at])))
            ++at;
        if (at == portStart)
            return false;
    }
    if (at < url.size() && url[at] != '/' && url[at] != '?' && url[at] != '#')
        return false;
    static constexpr std::string_view plain = "-._~/?#@!$&'()*+,;=:";
    for (; at < url.size(); ++at) {
        const char c = url[at];
        if (c == '%') {
            if (at + 2 >= url.size() || !isHexDigit(url[at + 1]) || !isHexDigit(url[at + 2]))
                return false;
            at += 2;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && plain.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Whether a click on a link to `url` (as the page wrote it) will open it: the view
// hands the click on encoded, as the HTML carries the address.
bool opensOnClick(const char *url)
{
    if (url && isPlainWebAddress(url))
        return true;
    const QUrl parsed(QString::fromUtf8(url ? url : ""));
    return markdownLinkAction(parsed.toString(QUrl::FullyEncoded)) == MarkdownLinkAction::open;
}

bool mayLoadPicture(const char *url)
{
    return (url && isPlainWebAddress(url)) || isWebAddress(QUrl(QString::fromUtf8(url ? url : "")));
}

// Raw HTML of the page shown as the text it is, line by line.
void replaceByText(cmark_node *html)
{
    const char *literal = cmark_node_get_literal(html);
    std::string_view rest(literal ? literal : "");
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    if (cmark_node_get_type(html) == CMARK_NODE_HTML_INLINE) {
        cmark_node_insert_before(html, textNode(rest.data(), rest.size()));
    } else {
        cmark_node *paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
        for (bool first = true; first || !rest.empty(); first = false) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!first)
                cmark_node_append_child(paragraph, cmark_node_new(CMARK_NODE_LINEBREAK));
            cmark_node_append_child(paragraph, textNode(line.data(), line.size()));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        cmark_node_insert_before(html, paragraph);
    }
    cmark_node_free(html);
}

void unwrap(cmark_node *node)
{
    while (cmark_node *child = cmark_node_first_child(node))
        cmark_node_insert_before(node, child);
    cmark_node_free(node);
}

// Images that may not load point at the fallback picture; raw HTML becomes its text;
// a link a click would not open, and a tag inside a link's text (a link cannot hold a
// link), become plain text again.
void rewrite(cmark_node *document)
{
    std::vector<cmark_node *> images;
    std::vector<cmark_node *> html;
    std::vector<cmark_node *> unwrapped;
    // A walk of the tree in document order without recursion (quotes nest without
    // bound) that steps over the leaves, most of a page's nodes, at one call each.
    int links = 0;  // the links around the node
    for (cmark_node *node = cmark_node_first_child(document); node;) {
        cmark_node *inside = nullptr;
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_THEMATIC_BREAK:
            break;
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_HTML_BLOCK:
            html.push_back(node);
            break;
        case CMARK_NODE_IMAGE:
            images.push_back(node);
            inside = cmark_node_first_child(node);
            break;
        case CMARK_NODE_LINK: {
            const char *url = cmark_node_get_url(node);
            const bool tag = url && std::string_view(url).starts_with(tagLinkPrefix);
            if (tag ? links > 0 : !opensOnClick(url))
                unwrapped.push_back(node);
            if ((inside = cmark_node_first_child(node)))
                ++links;
            break;
        }
        default:
            inside = cmark_node_first_child(node);
        }
        if (inside) {
            node = inside;
            continue;
        }
        while (node != document && !cmark_node_next(node)) {
            node = cmark_node_parent(node);
            if (cmark_node_get_type(node) == CMARK_NODE_LINK)
                --links;
        }
        node = node == document ? nullptr : cmark_node_next(node);
    }

    for (cmark_node *image : images)
        if (!mayLoadPicture(cmark_node_get_url(image)))
            cmark_node_set_url(image, fallbackImage);
    for (cmark_node *node : html)
        replaceByText(node);
    // Outer links come first: each is taken apart before the tags inside it.
    for (cmark_node *link : unwrapped)
        unwrap(link);
}

bool startsWith(const char *at, const char *end, std::string_view what)
{
    return std::size_t(end - at) >= what.size() && std::memcmp(at, what.data(), what.size()) == 0;
}

// cmark's HTML in the shapes QTextDocument can draw, in one pass. Every "<" in cmark's
// output opens one of its own tags: the page's text reaches it escaped. Block quotes
// stay block quotes (their bars are drawn by the view beside the indented blocks), at
// most maxQuoteDepth deep; a code block sits in a one-cell table for its fill and inset,
// and nothing else of ours nests tables.
class TextDocumentShaper {
public:
    void shape(const char *html, std::size_t length, QByteArray &out)
    {
        const char *end = html + length;
        copied_ = html;
        for (const char *at = html; at < end;) {
            const char *tag = static_cast<const char *>(std::memchr(at, '<', std::size_t(end - at)));
            if (!tag)
                break;
            at = tag + std::max<std::size_t>(1, shapeTag(tag, end, out));
        }
        out.append(copied_, end - copied_);
    }

private:
    // Starts the shaped form of the tag at `tag`: what came before it goes out as it is,
    // and `length` bytes of the input are replaced.
    void replace(const char *tag, std::size_t length, QByteArray &out)
    {
        out.append(copied_, tag - copied_);
        copied_ = tag + length;
    }

    // Writes the shaped tag at `tag` and gives how many bytes of the input it stood for;
    // 0 for a tag that stays as it is (most of them: nothing is copied for it yet).
    std::size_t shapeTag(const char *tag, const char *end, QByteArray &out)
    {
        static constexpr std::string_view quoteOpen = "<blockquote>";
        static constexpr std::string_view quoteClose = "</blockquote>";
        static constexpr std::string_view pre = "<pre";
        static constexpr std::string_view preClose = "</pre>";
        static constexpr std::string_view table = "<table>";
        static constexpr std::string_view del = "<del>";
        static constexpr std::string_view delClose = "</del>";
        static constexpr std::string_view paragraphImage = "<p><img ";
        static constexpr std::string_view fallbackSrc = "<img src=\"qrc:/assets/imgs/ginger-cat-sleep.png\"";

        const char first = tag + 1 < end ? tag[1] : 0;
        const char second = tag + 2 < end ? tag[2] : 0;
        if (first == 'b' && startsWith(tag, end, quoteOpen)) {
            if (++quoteDepth_ <= maxQuoteDepth)
                return 0;
            replace(tag, quoteOpen.size(), out);
            return quoteOpen.size();
        }
        if (first == '/' && second == 'b' && startsWith(tag, end, quoteClose)) {
            if (quoteDepth_-- <= maxQuoteDepth)
                return 0;
            replace(tag, quoteClose.size(), out);
            return quoteClose.size();
        }
        if (first == 'p' && second == 'r' && startsWith(tag, end, pre) && tag + pre.size() < end &&
            (tag[pre.size()] == '>' || tag[pre.size()] == ' ')) {
            replace(tag, pre.size(), out);
            out.append("<table class=\"codeblock\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                       "<td class=\"codeblock\"><pre");
            return pre.size();
        }
        if (first == '/' && second == 'p' && startsWith(tag, end, preClose)) {
            replace(tag, preClose.size(), out);
            out.append("</pre></td></tr></table>");
            return preClose.size();
        }
        if (first == 't' && startsWith(tag, end, table)) {
            replace(tag, table.size(), out);
            out.append("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\">");
            return table.size();
        }
        if (first == 'd' && startsWith(tag, end, del)) {
            replace(tag, del.size(), out);
            out.append("<s>");
            return del.size();
        }
        if (first == '/' && second == 'd' && startsWith(tag, end, delClose)) {
            replace(tag, delClose.size(), out);
            out.append("</s>");
            return delClose.size();
        }
        if (first == 'i' && startsWith(tag, end, fallbackSrc)) {
            replace(tag, fallbackSrc.size(), out);
            out.append(fallbackSrc.data(), qsizetype(fallbackSrc.size()));
            out.append(" height=\"" + QByteArray::number(fallbackImageHeight) + '"');
            return fallbackSrc.size();
        }
        // A picture standing alone in its paragraph is centred.
        if (first == 'p' && second == '>' && startsWith(tag, end, paragraphImage)) {
            const char *imageEnd = static_cast<const char *>(
                std::memchr(tag + paragraphImage.size(), '>', std::size_t(end - tag) - paragraphImage.size()));
            if (imageEnd && startsWith(imageEnd + 1, end, "</p>")) {
                replace(tag, 3, out);
                out.append("<p align=\"center\">");
                return 3;
            }
        }
        return 0;
    }

    int quoteDepth_ = 0;
    const char *copied_ = nullptr;  // the input up to here is in the output
};

// The document's blocks in the order they show, each with the quotes around it that
// were opened above it: a large quote is taken apart into its blocks, so that pieces
// can end inside it.
struct Unit {
    cmark_node *node;
    int quotes;
};

void collectUnits(cmark_node *parent, int quotes, std::vector<Unit> &units)
{
    // Quotes longer than this many lines are cut between their blocks.
    constexpr int largeQuoteLines = 200;
    for (cmark_node *node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
        if (cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE &&
            cmark_node_get_end_line(node) - cmark_node_get_start_line(node) > largeQuoteLines)
            collectUnits(node, quotes + 1, units);
        else
            units.push_back({node, quotes});
    }
}

}  // namespace

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QStringList renderPieces(const QString &markdown, qsizetype pieceBytes)
{
    const VelumarkExtensionSet &set = VelumarkExtensionSet::instance();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(set.options()));
    set.attachTo(parser.get());
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    rewrite(document.get());

    std::vector<Unit> units;
    collectUnits(document.get(), 0, units);
    cmark_llist *extensions = cmark_parser_get_syntax_extensions(parser.get());
    QStringList pieces;
    QByteArray piece;
    piece.reserve(std::min<qsizetype>(pieceBytes, utf8.size() * 2) + 256);
    for (const Unit &unit : units) {
        char *html = cmark_render_html(unit.node, set.options(), extensions);
        TextDocumentShaper shaper;
        QByteArray wrapped;
        for (int i = 0; i < unit.quotes; ++i)
            wrapped += "<blockquote>\n";
        if (unit.quotes) {
            wrapped += html;
            for (int i = 0; i < unit.quotes; ++i)
                wrapped += "</blockquote>\n";
            shaper.shape(wrapped.constData(), std::size_t(wrapped.size()), piece);
        } else {
            shaper.shape(html, std::strlen(html), piece);
        }
        std::free(html);
        if (piece.size() >= pieceBytes) {
            pieces.append(QString::fromUtf8(piece));
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(QString::fromUtf8(piece));
    return pieces;
}

QString render(const QString &markdown)
{
    const QStringList pieces = renderPieces(markdown, std::numeric_limits<qsizetype>::max());
    return pieces.isEmpty() ? QString() : pieces.first();
}

}  // namespace markdown_html
