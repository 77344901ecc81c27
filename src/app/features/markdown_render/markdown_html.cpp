#include "app/features/markdown_render/markdown_html.h"

#include "app/features/markdown_render/markdown_links.h"
#include "app/features/markdown_render/velumark_extension_set.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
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
    // Labels of letters, digits and inner dashes, as QUrl takes them: an empty label, a
    // dash at a label's edge, a label of more than 63 or an encoded international one
    // ("xn--") is asked of QUrl, which refuses some of them.
    const auto plainLabel = [](std::string_view label) {
        return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
               !(label.size() >= 4 && label[2] == '-' && label[3] == '-');
    };
    std::size_t label = at;
    for (; at < url.size() && (std::isalnum(static_cast<unsigned char>(url[at])) || url[at] == '.' || url[at] == '-');
         ++at) {
        if (url[at] == '.') {
            if (!plainLabel(url.substr(label, at - label)))
                return false;
            label = at + 1;
        }
    }
    if (!plainLabel(url.substr(label, at - label)))
        return false;
    if (at < url.size() && url[at] == ':') {
        const std::size_t portStart = ++at;
        int port = 0;
        while (at < url.size() && std::isdigit(static_cast<unsigned char>(url[at])) && at - portStart < 5)
            port = port * 10 + (url[at++] - '0');
        if (at == portStart || port > 65535)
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

// The first `what` in [from, end), or end.
const char *findIn(const char *from, const char *end, std::string_view what)
{
    const void *found = memmem(from, std::size_t(end - from), what.data(), what.size());
    return found ? static_cast<const char *>(found) : end;
}

// The end of the tag that starts at `tag` (its ">"), or end.
const char *tagEnd(const char *tag, const char *end)
{
    const void *found = std::memchr(tag, '>', std::size_t(end - tag));
    return found ? static_cast<const char *>(found) : end;
}

// The places where a long block is cut into parts, in the order they come.
class Cuts {
public:
    void reset(std::vector<const char *> places)
    {
        places_ = std::move(places);
        next_ = 0;
    }
    bool pending() const { return next_ < places_.size(); }
    bool isNext(const char *tag) const { return pending() && places_[next_] == tag; }
    const char *next() const { return places_[next_]; }
    // Takes the next place; whether more follow it.
    bool take() { return ++next_ < places_.size(); }

private:
    std::vector<const char *> places_;
    std::size_t next_ = 0;
};

constexpr std::string_view noSpaceBelow = " style=\"margin-bottom:0px\"";

// A place to cut the text [from, to) at or after `place` (itself in it): after the next
// space within a short reach, else at the next character's start outside an entity
// (cmark-gfm writes "&", "<", ">" and quotes of the text as entities); `to` when the
// text has none.
const char *textCutPlace(const char *from, const char *place, const char *to)
{
    static constexpr qsizetype spaceReach = 256;
    if (const void *space = std::memchr(place, ' ', std::size_t(std::min<qsizetype>(spaceReach, to - place))))
        return static_cast<const char *>(space) + 1;
    for (const char *amp = place - 1; amp >= from && place - amp <= 10 && *amp != ';'; --amp) {
        if (*amp == '&') {
            const void *semicolon = std::memchr(place, ';', std::size_t(to - place));
            place = semicolon ? static_cast<const char *>(semicolon) + 1 : to;
            break;
        }
    }
    while (place < to && (static_cast<unsigned char>(*place) & 0xC0) == 0x80)
        ++place;
    return place;
}

// The name of the tag at `tag` ("em" for "<em>" and "</em>").
std::string_view tagName(const char *tag, const char *end)
{
    const char *name = tag + 1 < end && tag[1] == '/' ? tag + 2 : tag + 1;
    const char *at = name;
    while (at < end && std::isalnum(static_cast<unsigned char>(*at)))
        ++at;
    return {name, std::size_t(at - name)};
}

// Whether the tag at `tag` is markup inside a line of text (a link, emphasis, a code
// span, a picture) rather than a line break or a block's edge.
bool isInlineTag(const char *tag, const char *end)
{
    const std::string_view name = tagName(tag, end);
    return name == "a" || name == "em" || name == "strong" || name == "del" || name == "s" || name == "code" ||
           name == "img";
}

// cmark's HTML in the shapes QTextDocument can draw, in one pass. Every "<" in cmark's
// output opens one of its own tags: the page's text reaches it escaped. Block quotes
// stay block quotes (their bars are drawn by the view beside the indented blocks), at
// most maxQuoteDepth deep; a code block sits in a one-cell table for its fill and inset,
// and nothing else of ours nests tables. A long paragraph, code block, bullet list or
// table is written as parts of blockPartLines lines, items or rows one below the other
// (see there); each is looked at once, when it opens, so the pass stays in proportion
// to the text. A line longer than longLineBytes in any block is written as parts of its
// text (see cutRun).
class TextDocumentShaper {
public:
    void shape(const char *html, std::size_t length, QByteArray &out)
    {
        const char *end = html + length;
        end_ = end;
        copied_ = html;
        const char *text = html;  // the text since the last tag
        for (const char *at = html; at < end;) {
            const char *tag = static_cast<const char *>(std::memchr(at, '<', std::size_t(end - at)));
            if (!tag)
                break;
            if (block_ != Block::none)
                cutRun(text, tag, out);
            const char *close = tagEnd(tag, end);
            const bool inlineTag = isInlineTag(tag, end);
            if (!inlineTag)
                endBlockPart(tag, out);
            const std::size_t shaped = shapeTag(tag, end, out);
            if (inlineTag)
                trackInline(tag, close);
            else
                openBlock(tag, close, out);
            at = tag + std::max<std::size_t>(1, shaped);
            text = std::max(at, close + 1);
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

    static void appendTableOpen(QByteArray &out, const char *attributes, bool spaceBelow, int raised = 0)
    {
        out.append("<table ");
        out.append(attributes);
        if (!spaceBelow || raised) {
            out.append(" style=\"");
            if (!spaceBelow)
                out.append("margin-bottom:0px;");
            if (raised)
                out.append("margin-top:-" + QByteArray::number(raised) + "px;");
            out.chop(1);
            out.append('"');
        }
        out.append('>');
    }

    static constexpr const char *gridAttributes = "class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"";
    // Where two tables with the grid's rules of 1 px (markdownCss) meet, Qt leaves their
    // two outer rules and 2 px more between the rows: a part after the first is drawn
    // that much higher, over the rule of the part above, so the rows keep their pitch.
    static constexpr int gridPartOverlap = 4;
    static constexpr const char *gridPartsAttributes =
        "class=\"gridparts\" width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"";
    static constexpr const char *codeAttributes = "class=\"codeblock\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"";
    // Deeper or longer inline markup (a link to a long address) is not closed and opened
    // again around a cut: the line stays whole.
    static constexpr std::size_t maxReopened = 16;
    static constexpr qsizetype maxReopenedBytes = 2048;
    static constexpr qsizetype codePartBytes = 4 * linePartBytes;

    // A paragraph of more than blockPartLines line breaks outside its inline markup is
    // cut after every blockPartLines of them.
    void lookAtParagraph(const char *tag, const char *end)
    {
        static constexpr std::string_view lineBreak = "<br />";
        const char *close = findIn(tag, end, "</p>");
        int breaks = 0;
        for (const char *at = tag; breaks < blockPartLines && (at = findIn(at, close, lineBreak)) < close; ++at)
            ++breaks;
        if (breaks < blockPartLines)
            return;
        std::vector<const char *> places;
        int depth = 0;  // inline markup open around the place
        breaks = 0;
        for (const char *at = tag + 3; (at = static_cast<const char *>(std::memchr(at, '<', std::size_t(close - at))));) {
            if (startsWith(at, close, lineBreak)) {
                if (depth == 0 && ++breaks % blockPartLines == 0)
                    places.push_back(at);
            } else if (at[1] == '/') {
                --depth;
            } else if (tagEnd(at, close)[-1] != '/') {
                ++depth;
            }
            ++at;
        }
        paragraphCuts_.reset(std::move(places));
    }

    // The blocks whose long lines are cut: a paragraph or heading goes on in one more of
    // its kind, a list item or table cell in a paragraph inside it. A part that another
    // follows has no space below it (and one after the first none above), so the parts
    // stand as the one block would.
    enum class Block { none, paragraph, heading, item, cell };

    void openBlock(const char *tag, const char *close, QByteArray &out)
    {
        const std::string_view name = tagName(tag, end_);
        if (tag[1] == '/' || name == "br")
            return;
        Block block = Block::none;
        if (name == "p")
            block = Block::paragraph;
        else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
            block = Block::heading;
        else if (name == "li")
            block = Block::item;
        else if (name == "td" || name == "th")
            block = Block::cell;
        block_ = block;
        inline_.clear();
        reopenBytes_ = 0;
        run_ = 0;
        partText_ = 0;
        line_ = Line::unknown;
        if (block == Block::none)
            return;
        blockName_ = name;
        // The tag's attributes (a cell's alignment) go on in each part.
        const std::string_view attributes(name.data() + name.size(), std::size_t(close - name.data()) - name.size());
        continuation_ = block == Block::item || block == Block::cell ? QByteArray("<p") : "<" + QByteArray(name.data(), qsizetype(name.size()));
        continuation_.append(attributes.data(), qsizetype(attributes.size()));
        continuation_.append(block == Block::item || block == Block::cell ? " style=\"margin-top:0px;margin-bottom:0px\">"
                                                                          : " style=\"margin-top:0px\">");
        // Where the tag ends in the output, written whole or replaced (a centred picture's
        // paragraph).
        spaceBelowAt_ = copied_ > close ? out.size() - 1 : out.size() + (close - copied_);
        spaceBelowInStyle_ = false;
        if (block == Block::cell)
            spaceBelowAt_ = -1;  // a cell's text has no space below of its own
        inContinuation_ = false;
    }

    // Before a tag that is not inline markup: a line break starts a new line, anything
    // else ends the block (a list inside an item: the part opened by a cut closes).
    void endBlockPart(const char *tag, QByteArray &out)
    {
        if (block_ == Block::none)
            return;
        if (startsWith(tag, end_, "<br")) {
            run_ = 0;
            line_ = Line::unknown;
            return;
        }
        if (inContinuation_) {
            replace(tag, 0, out);
            out.append("</p>");
            inContinuation_ = false;
        }
        block_ = Block::none;
    }

    void trackInline(const char *tag, const char *close)
    {
        run_ += close + 1 - tag;
        if (block_ == Block::none)
            return;
        const std::string_view name = tagName(tag, end_);
        if (name == "img" || close[-1] == '/')
            return;
        if (tag[1] == '/') {
            if (!inline_.empty()) {
                reopenBytes_ -= qsizetype(inline_.back().tag.size());
                inline_.pop_back();
            }
            return;
        }
        std::string_view open(tag, std::size_t(close + 1 - tag));
        if (name == "del")
            open = "<s>";
        // A tag link names its tag for nothing (a click on it does nothing): a long one
        // goes on as a tag link to nothing, not as its whole name again at every cut.
        else if (name == "a" && open.size() > 256 && startsWith(tag, end_, "<a href=\"$$"))
            open = "<a href=\"$$\">";
        inline_.push_back({open, name == "del" ? std::string_view("s") : name});
        reopenBytes_ += qsizetype(open.size());
    }

    // Whether the line goes on past `reach` bytes from `at` (no line break or block edge
    // before).
    bool lineGoesOn(const char *at, qsizetype reach) const
    {
        if (reach <= 0)
            return true;
        if (end_ - at <= reach)
            return false;
        const char *limit = at + reach;
        for (const char *tag = at; (tag = static_cast<const char *>(std::memchr(tag, '<', std::size_t(limit - tag)))); ++tag)
            if (!isInlineTag(tag, end_))
                return false;
        return true;
    }

    // Qt lays a block out in one go, in time growing faster than its length (a 1 MB
    // heading, list item or table cell took seconds): a line longer than longLineBytes of
    // HTML (its markup counted) is cut inside its text every linePartBytes or so. The
    // inline markup open around a cut is closed before it and opened again after it.
    // Whether a line is long is looked at once, when it first passes linePartBytes.
    void cutRun(const char *from, const char *to, QByteArray &out)
    {
        const char *at = from;
        while (run_ + (to - at) > linePartBytes && inline_.size() <= maxReopened && reopenBytes_ <= maxReopenedBytes) {
            if (line_ == Line::unknown)
                line_ = lineGoesOn(at, longLineBytes - run_) ? Line::long_ : Line::short_;
            if (line_ == Line::short_)
                break;
            // A part holds some text: long markup before any (a link's address) is no cut.
            const qsizetype room = partText_ > 0 ? std::max<qsizetype>(0, linePartBytes - run_) : linePartBytes;
            if (room >= to - at)
                break;
            const char *place = textCutPlace(at, at + room, to);
            if (place >= to)
                break;  // no place left in this text: the next one is cut at its start
            cutBlock(place, 0, out);
            at = place;
        }
        run_ += to - at;
        partText_ += to - at;
    }

    // Ends the block's part at `place` (replacing `length` bytes there) and opens the next.
    void cutBlock(const char *place, std::size_t length, QByteArray &out)
    {
        replace(place, length, out);
        for (auto it = inline_.rbegin(); it != inline_.rend(); ++it) {
            out.append("</");
            out.append(it->name.data(), qsizetype(it->name.size()));
            out.append('>');
        }
        if (spaceBelowAt_ >= 0) {
            if (spaceBelowInStyle_)
                out.insert(spaceBelowAt_, "margin-bottom:0px;");
            else
                out.insert(spaceBelowAt_, noSpaceBelow.data(), qsizetype(noSpaceBelow.size()));
        }
        spaceBelowAt_ = -1;
        if (block_ == Block::paragraph || block_ == Block::heading) {
            out.append("</");
            out.append(blockName_.data(), qsizetype(blockName_.size()));
            out.append(">\n");
            static constexpr std::string_view topStyle = "margin-top:0px\">";
            spaceBelowAt_ = out.size() + continuation_.size() - qsizetype(topStyle.size());
            spaceBelowInStyle_ = true;
        } else if (inContinuation_) {
            out.append("</p>\n");
        }
        out.append(continuation_);
        inContinuation_ = block_ == Block::item || block_ == Block::cell;
        for (const OpenInline &open : inline_)
            out.append(open.tag.data(), qsizetype(open.tag.size()));
        run_ = 0;
        partText_ = 0;
    }

    // A bullet list of more than blockPartLines items (not counting those of lists inside
    // it) is cut before every blockPartLines-th item. Ordered lists stay whole: Qt 6.4
    // numbers every list from one.
    void lookAtList(const char *tag, const char *end)
    {
        std::vector<const char *> places;
        int depth = 0;  // lists open inside this one
        int items = 0;
        for (const char *at = tag + 1; (at = static_cast<const char *>(std::memchr(at, '<', std::size_t(end - at)))); ++at) {
            const char first = at + 1 < end ? at[1] : 0;
            const char second = at + 2 < end ? at[2] : 0;
            if ((first == 'u' || first == 'o') && second == 'l') {
                ++depth;
            } else if (first == '/' && (second == 'u' || second == 'o') && at + 3 < end && at[3] == 'l') {
                if (depth-- == 0)
                    break;
            } else if (first == 'l' && second == 'i' && depth == 0 && items++ > 0 && (items - 1) % blockPartLines == 0) {
                places.push_back(at);
            }
        }
        listCuts_.reset(std::move(places));
    }

    // A table of more than blockPartLines rows below its head is cut before every
    // blockPartLines-th of them; its columns are then of one width, so the parts line up.
    // A table with a row of more than tablePartBytes is instead written as tables with
    // no rules of their own, each cell with its own (see writeLongRow), all of one width.
    void lookAtTable(const char *tag, const char *end)
    {
        const char *close = findIn(tag, end, "</table>");
        const char *body = findIn(tag, close, "<tbody>");
        std::vector<const char *> places;
        std::vector<const char *> longRows;
        int rows = 0;
        for (const char *at = tag; (at = findIn(at, close, "<tr>")) < close; ++at) {
            if (at > body && rows++ > 0 && rows % blockPartLines == 1)
                places.push_back(at);
            const char *rowEnd = findIn(at, close, "</tr>");
            if (rowEnd - at > tablePartBytes)
                longRows.push_back(at);
            at = rowEnd;
        }
        splitTable_ = !longRows.empty();
        if (splitTable_)
            places.clear();  // the row cuts of a grid: its parts meet in the grid's rules
        if (places.empty() && !splitTable_)
            return;
        int columns = 0;
        for (const char *at = tag; (at = findIn(at, body, "<th")) < body; ++at)
            columns += at + 3 < body && (at[3] == '>' || at[3] == ' ') ? 1 : 0;
        cellWidth_ = " width=\"" + QByteArray::number(100 / std::max(1, columns)) + "%\"";
        tableEnd_ = close;
        tableHead_ = body;
        tableCuts_.reset(std::move(places));
        longRows_.reset(std::move(longRows));
    }

    // A row of more than tablePartBytes is written across tables, each with about
    // tablePartBytes of it: Qt lays a table out in one go (a cell of 1 MiB took 0.6 s).
    // Each cell is shaped alone, its long line cut into parts (see cutRun); a table
    // holds the next few parts of every cell, so short cells stand at the row's top as
    // in one table. The cells of a part that another follows have no rule or padding
    // below, those after the first none above. Gives how many bytes of the input it
    // stood for (up to the row's close); 0 for a row that needs no cut.
    std::size_t writeLongRow(const char *tag, QByteArray &out)
    {
        const char *rowEnd = findIn(tag, tableEnd_, "</tr>");
        struct Cell {
            QByteArray open;  // its tag, with the column's width
            QByteArray close;
            std::vector<QByteArray> parts;
        };
        std::vector<Cell> cells;
        for (const char *at = tag + 1; (at = static_cast<const char *>(std::memchr(at, '<', std::size_t(rowEnd - at))));) {
            const bool cellTag = at + 3 < rowEnd && at[1] == 't' && (at[2] == 'd' || at[2] == 'h') &&
                                 (at[3] == '>' || at[3] == ' ');
            if (!cellTag) {
                ++at;
                continue;
            }
            const std::string_view closeTag = at[2] == 'd' ? "</td>" : "</th>";
            const char *cellEnd = findIn(at, rowEnd, closeTag);
            QByteArray shaped;
            TextDocumentShaper().shape(at, std::size_t(cellEnd + closeTag.size() - at), shaped);
            const qsizetype openEnd = shaped.indexOf('>') + 1;
            Cell cell;
            cell.open = shaped.left(openEnd - 1) + cellWidth_;
            cell.close = QByteArray(closeTag.data(), qsizetype(closeTag.size()));
            const qsizetype contentEnd = shaped.size() - cell.close.size();
            // The parts begin where a cut opened a paragraph: the cell's text has no other.
            for (qsizetype from = openEnd; from < contentEnd;) {
                qsizetype next = shaped.indexOf("<p", from + 1);
                if (next < 0 || next > contentEnd)
                    next = contentEnd;
                cell.parts.push_back(shaped.mid(from, next - from));
                from = next;
            }
            cells.push_back(std::move(cell));
            at = cellEnd;
        }
        const std::size_t partsPerTable = std::size_t(std::max<qsizetype>(1, tablePartBytes / linePartBytes));
        std::size_t tables = 1;
        for (const Cell &cell : cells)
            tables = std::max(tables, (cell.parts.size() + partsPerTable - 1) / partsPerTable);
        if (tables == 1)
            return 0;
        replace(tag, std::size_t(rowEnd - tag), out);
        // The table open so far goes on in the next: no space below it.
        out.insert(tableStyleAt_, tableStyled_ ? QByteArray("margin-bottom:0px;") : QByteArray(noSpaceBelow.data(), qsizetype(noSpaceBelow.size())));
        const QByteArray group = tag < tableHead_ ? "thead" : "tbody";
        for (std::size_t table = 0; table < tables; ++table) {
            const bool last = table + 1 == tables;
            if (table > 0) {
                out.append("</tr>\n</" + group + ">\n</table>\n<table ");
                out.append(gridPartsAttributes);
                out.append(last ? " style=\"margin-top:0px;" : " style=\"margin-top:0px;margin-bottom:0px;");
                tableStyleAt_ = out.size();
                tableStyled_ = true;
                out.append("\">\n<" + group + ">\n");
            }
            out.append("<tr>\n");
            const char *cut = table == 0 ? "cutbelow" : last ? "cutabove" : "cutboth";
            for (const Cell &cell : cells) {
                out.append(cell.open);
                out.append(" class=\"");
                out.append(cut);
                out.append("\">");
                for (std::size_t i = table * partsPerTable; i < std::min(cell.parts.size(), (table + 1) * partsPerTable); ++i)
                    out.append(cell.parts[i]);
                out.append(cell.close);
                out.append('\n');
            }
        }
        return std::size_t(rowEnd - tag);
    }

    // A code block of more than blockPartLines lines, or with a line longer than
    // longLineBytes, is written here whole: a long line is cut into lines of about
    // linePartBytes (Qt lays a line of code out in one go, in time growing faster than
    // its length), and every blockPartLines lines, or fewer of about codePartBytes, are
    // one filled table (Qt lays a table out in one go: 400 KB of code took 0.7 s). The line feed
    // ending a part is left out, since Qt shows a line after the last one of a table's
    // code. Gives how many bytes of the input it stood for; 0 for another code block.
    std::size_t writeLongCode(const char *tag, const char *end, QByteArray &out)
    {
        static constexpr std::string_view pre = "<pre";
        static constexpr std::string_view codeClose = "</code></pre>";
        const char *open = findIn(tag, end, "<code");
        const char *content = open < end ? tagEnd(open, end) : end;
        if (content == end)
            return 0;
        ++content;
        const char *close = findIn(content, end, codeClose);
        if (close == end)
            return 0;
        // The ends of the lines as shown: after each line feed, and at each cut (where a
        // line feed is added).
        struct LineEnd {
            const char *at;
            bool cut;
        };
        std::vector<LineEnd> ends;
        for (const char *line = content; line < close;) {
            const void *feed = std::memchr(line, '\n', std::size_t(close - line));
            const char *lineEnd = feed ? static_cast<const char *>(feed) : close;
            if (lineEnd - line > longLineBytes) {
                for (const char *at = line; lineEnd - at > linePartBytes;) {
                    const char *place = textCutPlace(at, at + linePartBytes, lineEnd);
                    if (place >= lineEnd)
                        break;
                    ends.push_back({place, true});
                    at = place;
                }
            }
            ends.push_back({std::min(lineEnd + 1, close), false});
            line = lineEnd + 1;
        }
        const bool cuts = std::any_of(ends.cbegin(), ends.cend(), [](const LineEnd &e) { return e.cut; });
        if (!cuts && ends.size() <= std::size_t(blockPartLines))
            return 0;
        replace(tag, std::size_t(close + codeClose.size() - tag), out);
        const char *part = content;
        for (std::size_t first = 0; first < ends.size();) {
            // At most blockPartLines lines, and about codePartBytes of them.
            std::size_t last = first;
            while (last + 1 < ends.size() && last + 1 < first + std::size_t(blockPartLines) &&
                   ends[last + 1].at - part <= codePartBytes)
                ++last;
            const bool firstPart = first == 0;
            const bool lastPart = last + 1 == ends.size();
            if (!firstPart)
                out.append('\n');
            appendTableOpen(out, codeAttributes, lastPart);
            out.append("<tr><td class=\"codeblock\"");
            if (!firstPart || !lastPart)
                out.append(firstPart ? " style=\"padding-bottom:0px\"" : lastPart ? " style=\"padding-top:0px\""
                                                                              : " style=\"padding-top:0px; padding-bottom:0px\"");
            out.append('>');
            if (cuts) {
                // A cut line wraps at the view's width: lines wider than the view made
                // Qt lay out the whole page again in one go.
                out.append("<pre style=\"white-space:pre-wrap\"");
                out.append(tag + pre.size(), content - tag - qsizetype(pre.size()));
            } else {
                out.append(tag, content - tag);
            }
            const char *from = part;
            for (std::size_t i = first; i < last; ++i) {
                if (ends[i].cut) {
                    out.append(from, ends[i].at - from);
                    out.append('\n');
                    from = ends[i].at;
                }
            }
            // The part's last line: its line feed left out, but for the last part's.
            const LineEnd &partEnd = ends[last];
            out.append(from, (partEnd.cut || lastPart ? partEnd.at : partEnd.at - 1) - from);
            out.append("</code></pre></td></tr></table>");
            part = partEnd.at;
            first = last + 1;
        }
        return std::size_t(close + codeClose.size() - tag);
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
        static constexpr std::string_view lineBreak = "<br />\n";
        static constexpr std::string_view bulletList = "<ul>";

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
        if (first == 'b' && second == 'r' && paragraphCuts_.isNext(tag) && startsWith(tag, end, lineBreak)) {
            paragraphCuts_.take();
            cutBlock(tag, lineBreak.size(), out);
            return lineBreak.size();
        }
        if (first == 'p' && second == 'r' && startsWith(tag, end, pre) && tag + pre.size() < end &&
            (tag[pre.size()] == '>' || tag[pre.size()] == ' ')) {
            if (const std::size_t written = writeLongCode(tag, end, out))
                return written;
            replace(tag, pre.size(), out);
            appendTableOpen(out, codeAttributes, true);
            out.append("<tr><td class=\"codeblock\"><pre");
            return pre.size();
        }
        if (first == '/' && second == 'p' && startsWith(tag, end, preClose)) {
            replace(tag, preClose.size(), out);
            out.append("</pre></td></tr></table>");
            return preClose.size();
        }
        if (first == 't' && startsWith(tag, end, table)) {
            lookAtTable(tag, end);
            replace(tag, table.size(), out);
            if (splitTable_) {
                out.append("<table ");
                out.append(gridPartsAttributes);
                tableStyleAt_ = out.size();
                tableStyled_ = false;
                out.append('>');
            } else {
                appendTableOpen(out, gridAttributes, !inLongTable(tag));
            }
            return table.size();
        }
        if (first == 't' && (second == 'd' || second == 'h') && inLongTable(tag) && tag + 3 < end &&
            (tag[3] == '>' || tag[3] == ' ')) {
            replace(tag, 3, out);
            out.append(tag, 3);
            out.append(cellWidth_);
            return 3;
        }
        if (first == 't' && second == 'r' && longRows_.isNext(tag)) {
            longRows_.take();
            if (const std::size_t written = writeLongRow(tag, out))
                return written;
        }
        if (first == 't' && second == 'r' && tableCuts_.isNext(tag)) {
            replace(tag, 0, out);
            out.append("</tbody>\n</table>\n");
            appendTableOpen(out, gridAttributes, !tableCuts_.take(), gridPartOverlap);
            out.append("\n<tbody>\n");
            return 0;
        }
        if ((first == 'u' || first == 'o') && second == 'l') {
            if (listDepth_++ == 0 && first == 'u' && startsWith(tag, end, bulletList)) {
                lookAtList(tag, end);
                if (!listCuts_.pending())
                    return 0;
                replace(tag, bulletList.size(), out);
                out.append("<ul");
                out.append(noSpaceBelow.data(), qsizetype(noSpaceBelow.size()));
                out.append('>');
                return bulletList.size();
            }
            return 0;
        }
        if (first == '/' && (second == 'u' || second == 'o') && tag + 3 < end && tag[3] == 'l') {
            --listDepth_;
            return 0;
        }
        if (first == 'l' && second == 'i' && listCuts_.isNext(tag)) {
            replace(tag, 0, out);
            out.append("</ul>\n<ul");
            if (listCuts_.take())
                out.append(noSpaceBelow.data(), qsizetype(noSpaceBelow.size()));
            out.append(">\n");
            return 0;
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
        if (first == 'p' && second == '>') {
            // A picture standing alone in its paragraph is centred.
            if (startsWith(tag, end, paragraphImage)) {
                const char *imageEnd = static_cast<const char *>(
                    std::memchr(tag + paragraphImage.size(), '>', std::size_t(end - tag) - paragraphImage.size()));
                if (imageEnd && startsWith(imageEnd + 1, end, "</p>")) {
                    replace(tag, 3, out);
                    out.append("<p align=\"center\">");
                    return 3;
                }
            }
            lookAtParagraph(tag, end);
            return 0;
        }
        return 0;
    }

    bool inLongTable(const char *tag) const { return tag < tableEnd_; }

    int quoteDepth_ = 0;
    int listDepth_ = 0;
    const char *copied_ = nullptr;  // the input up to here is in the output
    Cuts paragraphCuts_;
    Cuts listCuts_;
    Cuts tableCuts_;
    Cuts longRows_;  // its rows written across tables
    bool splitTable_ = false;  // it has one
    const char *tableEnd_ = nullptr;  // the end of the long table being written
    const char *tableHead_ = nullptr;  // the start of its body
    qsizetype tableStyleAt_ = 0;  // where its last table's tag takes no space below
    bool tableStyled_ = false;  // inside its style attribute
    QByteArray cellWidth_;  // the width of its cells
    const char *end_ = nullptr;  // the input's end

    // The block whose text is being written, and its part.
    struct OpenInline {
        std::string_view tag;  // as it opens
        std::string_view name;
    };
    Block block_ = Block::none;
    std::string_view blockName_;
    QByteArray continuation_;  // the tag that opens its part after a cut
    bool inContinuation_ = false;  // a paragraph opened by a cut in an item or cell
    qsizetype spaceBelowAt_ = -1;  // where in the output the part's tag takes no space below
    bool spaceBelowInStyle_ = false;  // inside its style attribute
    std::vector<OpenInline> inline_;  // the inline markup open, outermost first
    qsizetype reopenBytes_ = 0;  // the length of its tags
    qsizetype run_ = 0;  // bytes of the line since its start or the last cut
    qsizetype partText_ = 0;  // bytes of text in the part
    enum class Line { unknown, short_, long_ } line_ = Line::unknown;
};

// Where our HTML may be cut so that the part before the cut reads well on its own (the
// first screen is shown before the rest is read): the place after a line feed outside
// a tag, which cmark-gfm writes after every block, line break, list item, table row and
// line of code; in a line longer than `longLine`, also the place after a space or a
// tag's end. cmark-gfm writes "<" and ">" only as the ends of its tags (text and
// attribute values have them escaped), so the nearer of the two tells whether a place
// is inside a tag; no such place is inside an entity or a multi-byte character.
// Gives the first place at or after `from` (`start` is outside a tag), or -1.
qsizetype cutPlace(const QByteArray &html, qsizetype start, qsizetype from, qsizetype longLine)
{
    const char *data = html.constData();
    bool inTag = false;
    for (qsizetype at = from; at > start; --at) {
        if (data[at - 1] == '>')
            break;
        if (data[at - 1] == '<') {
            inTag = true;
            break;
        }
    }
    for (qsizetype at = from; at < html.size(); ++at) {
        const char c = data[at];
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
            if (at - from >= longLine)
                return at + 1;
        } else if (!inTag && (c == '\n' || (c == ' ' && at - from >= longLine))) {
            return at + 1;
        }
    }
    return -1;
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

    char *rendered = cmark_render_html(document.get(), set.options(), cmark_parser_get_syntax_extensions(parser.get()));
    const std::size_t length = std::strlen(rendered);
    QByteArray html;
    html.reserve(qsizetype(length + length / 8) + 256);
    TextDocumentShaper().shape(rendered, length, html);
    std::free(rendered);

    // A piece ends at the first line's end after `pieceBytes`: between small blocks that
    // is between two of them; a long paragraph, list, table, quote or code block is cut
    // inside, so the first piece stays about a screen whatever the page's shape.
    QStringList pieces;
    for (qsizetype start = 0; start < html.size();) {
        qsizetype cut = html.size();
        if (html.size() - start > pieceBytes)
            if (const qsizetype place = cutPlace(html, start, start + pieceBytes, pieceBytes); place > 0)
                cut = place;
        pieces.append(QString::fromUtf8(html.constData() + start, cut - start));
        start = cut;
    }
    return pieces;
}

QString render(const QString &markdown)
{
    const QStringList pieces = renderPieces(markdown, std::numeric_limits<qsizetype>::max());
    return pieces.isEmpty() ? QString() : pieces.first();
}

}  // namespace markdown_html
