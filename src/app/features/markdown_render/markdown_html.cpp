#include "app/features/markdown_render/markdown_html.h"

#include "app/features/markdown_render/emoji_shortcodes.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QRegularExpression>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace markdown_html {
namespace {

// Line breaks inside a paragraph are hard breaks; "~x~" stays text; the default safe
// mode stays on (no CMARK_OPT_UNSAFE).
constexpr int parseOptions = CMARK_OPT_HARDBREAKS | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;

struct ParserDeleter {
    void operator()(cmark_parser *p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node *n) const { cmark_node_free(n); }
};

// Bytes of multi-byte characters are never ASCII, so the scans work on UTF-8 directly.
int isTagByte(int c)
{
    return c != '#' && c != ' ' && c != '\n';
}

int isShortcodeByte(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
}

struct Taken {
    explicit Taken(char *text) : text(text) {}
    ~Taken() { std::free(text); }
    Taken(const Taken &) = delete;
    Taken &operator=(const Taken &) = delete;
    char *text;
    bool empty() const { return !text || !*text; }
};

cmark_node *textNode(const QByteArray &utf8)
{
    cmark_node *node = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(node, utf8.constData());
    return node;
}

// "#" and one or more bytes other than "#", space and line feed: a link showing the
// match trimmed, to "$$" and the match without its hash signs.
cmark_node *matchTag(cmark_inline_parser *inline_parser)
{
    const int start = cmark_inline_parser_get_offset(inline_parser);
    cmark_inline_parser_advance_offset(inline_parser);
    const Taken rest(cmark_inline_parser_take_while(inline_parser, isTagByte));
    if (rest.empty()) {
        cmark_inline_parser_set_offset(inline_parser, start);
        return nullptr;
    }
    const QString shown = (QStringLiteral("#") + QString::fromUtf8(rest.text)).trimmed();
    QString target = shown;
    target.remove(QLatin1Char('#'));
    cmark_node *link = cmark_node_new(CMARK_NODE_LINK);
    cmark_node_set_url(link, (QByteArray(tagLinkPrefix) + target.toUtf8()).constData());
    cmark_node_append_child(link, textNode(shown.toUtf8()));
    return link;
}

// ":name:" of a known emoji; anything else is left to the other syntaxes (the
// autolinks also start at ":").
cmark_node *matchEmoji(cmark_inline_parser *inline_parser)
{
    const int start = cmark_inline_parser_get_offset(inline_parser);
    cmark_inline_parser_advance_offset(inline_parser);
    const Taken name(cmark_inline_parser_take_while(inline_parser, isShortcodeByte));
    if (!name.empty() && cmark_inline_parser_peek_char(inline_parser) == ':') {
        const QString emoji = emojiForShortcode(name.text);
        if (!emoji.isEmpty()) {
            cmark_inline_parser_advance_offset(inline_parser);
            return textNode(emoji.toUtf8());
        }
    }
    cmark_inline_parser_set_offset(inline_parser, start);
    return nullptr;
}

cmark_node *matchInline(cmark_syntax_extension *, cmark_parser *, cmark_node *, unsigned char character,
                        cmark_inline_parser *inline_parser)
{
    if (character == '#')
        return matchTag(inline_parser);
    if (character == ':')
        return matchEmoji(inline_parser);
    return nullptr;
}

// Our inline syntaxes as one cmark-gfm extension, made once and kept for the process.
cmark_syntax_extension *ourInlines()
{
    static cmark_syntax_extension *extension = [] {
        cmark_syntax_extension *ext = cmark_syntax_extension_new("velumark-inlines");
        cmark_mem *mem = cmark_get_default_mem_allocator();
        cmark_llist *chars = nullptr;
        chars = cmark_llist_append(mem, chars, reinterpret_cast<void *>(static_cast<uintptr_t>('#')));
        chars = cmark_llist_append(mem, chars, reinterpret_cast<void *>(static_cast<uintptr_t>(':')));
        cmark_syntax_extension_set_special_inline_chars(ext, chars);
        cmark_syntax_extension_set_match_inline_func(ext, matchInline);
        return ext;
    }();
    return extension;
}

// Images that may not load point at the fallback picture; a tag inside a link's text
// becomes plain text again (a link cannot hold a link).
void rewrite(cmark_node *document)
{
    std::vector<cmark_node *> images;
    std::vector<cmark_node *> nestedTags;
    std::vector<cmark_node *> links;  // the links entered and not yet left
    cmark_iter *iter = cmark_iter_new(document);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_IMAGE && ev == CMARK_EVENT_ENTER) {
            images.push_back(node);
        } else if (type == CMARK_NODE_LINK) {
            if (ev == CMARK_EVENT_ENTER) {
                const char *url = cmark_node_get_url(node);
                if (!links.empty() && url && std::string_view(url).starts_with(tagLinkPrefix))
                    nestedTags.push_back(node);
                links.push_back(node);
            } else {
                links.pop_back();
            }
        }
    }
    cmark_iter_free(iter);

    for (cmark_node *image : images)
        if (!isWebAddress(QUrl(QString::fromUtf8(cmark_node_get_url(image)))))
            cmark_node_set_url(image, fallbackImage);
    for (cmark_node *tag : nestedTags) {
        while (cmark_node *child = cmark_node_first_child(tag))
            cmark_node_insert_before(tag, child);
        cmark_node_free(tag);
    }
}

// cmark's HTML in the shapes QTextDocument can draw. The tags replaced here come from
// cmark only: text of the page reaches the HTML escaped, raw HTML is dropped.
QString forTextDocument(QString html)
{
    html.replace(QLatin1String("<table>"),
                 QLatin1String("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\">"));
    html.replace(QLatin1String("<blockquote>"),
                 QLatin1String("<table class=\"quote\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                               "<td class=\"quote-bar\" width=\"4\"></td><td class=\"quote\">"));
    html.replace(QLatin1String("</blockquote>"), QLatin1String("</td></tr></table>"));
    static const QRegularExpression pre(QStringLiteral("<pre( [^>]*)?>"));
    html.replace(pre, QStringLiteral("<table class=\"codeblock\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\">"
                                     "<tr><td class=\"codeblock\"><pre\\1>"));
    html.replace(QLatin1String("</pre>"), QLatin1String("</pre></td></tr></table>"));
    html.replace(QLatin1String("<del>"), QLatin1String("<s>"));
    html.replace(QLatin1String("</del>"), QLatin1String("</s>"));
    const QString fallbackSrc = QStringLiteral("<img src=\"%1\"").arg(QLatin1String(fallbackImage));
    html.replace(fallbackSrc, fallbackSrc + QStringLiteral(" height=\"%1\"").arg(fallbackImageHeight));
    // A picture standing alone in its paragraph is centred.
    static const QRegularExpression lonePicture(QStringLiteral("<p>(<img [^>]*>)</p>"));
    html.replace(lonePicture, QStringLiteral("<p align=\"center\">\\1</p>"));
    return html;
}

}  // namespace

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString render(const QString &markdown)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(parseOptions));
    // Ours first: at ":" an emoji is tried before an autolink.
    cmark_parser_attach_syntax_extension(parser.get(), ourInlines());
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter"})
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    rewrite(document.get());

    char *html = cmark_render_html(document.get(), parseOptions, cmark_parser_get_syntax_extensions(parser.get()));
    QString out = QString::fromUtf8(html);
    std::free(html);
    return forTextDocument(std::move(out));
}

}  // namespace markdown_html
