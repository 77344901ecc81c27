#include "app/features/markdown_render/velumark_extension_set.h"

#include "app/features/markdown_render/emoji_shortcodes.h"
#include "app/features/markdown_render/markdown_html.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QString>

#include <cctype>
#include <string>

namespace {

// Bytes of multi-byte characters are never ASCII, so the scans work on UTF-8 directly.
bool isTagByte(unsigned char c)
{
    return c != '#' && c != ' ' && c != '\n';
}

bool isShortcodeByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
}

cmark_node *textNode(const QByteArray &utf8)
{
    cmark_node *node = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(node, utf8.constData());
    return node;
}

// Takes the bytes from the current position while `accepted` holds, at most `limit`
// of them; peek_char stops at the end of the paragraph's text.
template <class Accepted>
std::string takeWhile(cmark_inline_parser *parser, Accepted accepted, std::size_t limit)
{
    std::string taken;
    for (unsigned char c; taken.size() < limit && (c = cmark_inline_parser_peek_char(parser)) && accepted(c);) {
        taken.push_back(char(c));
        cmark_inline_parser_advance_offset(parser);
    }
    return taken;
}

cmark_node *matchOurs(cmark_syntax_extension *, cmark_parser *, cmark_node *, unsigned char character,
                      cmark_inline_parser *inlineParser)
{
    if (character == HashTagSyntax::startCharacter)
        return HashTagSyntax::match(inlineParser);
    if (character == EmojiSyntax::startCharacter)
        return EmojiSyntax::match(inlineParser);
    return nullptr;
}

}  // namespace

const VelumarkExtensionSet &VelumarkExtensionSet::instance()
{
    static const VelumarkExtensionSet set;
    return set;
}

VelumarkExtensionSet::VelumarkExtensionSet()
    // "~x~" stays text; the default safe mode stays on (no CMARK_OPT_UNSAFE).
    : options_(EnterSyntax::parseOption() | ItalicSyntax::parseOption() | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE |
               CMARK_OPT_VALIDATE_UTF8),
      ours_(cmark_syntax_extension_new("velumark-inlines")), gfm_{}
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_mem *mem = cmark_get_default_mem_allocator();
    cmark_llist *characters = nullptr;
    for (const unsigned char c : {HashTagSyntax::startCharacter, EmojiSyntax::startCharacter})
        characters = cmark_llist_append(mem, characters, reinterpret_cast<void *>(static_cast<uintptr_t>(c)));
    cmark_syntax_extension_set_special_inline_chars(ours_, characters);
    cmark_syntax_extension_set_match_inline_func(ours_, matchOurs);
    const char *names[] = {"table", "strikethrough", "autolink", "tagfilter"};
    for (int i = 0; i < 4; ++i)
        gfm_[i] = cmark_find_syntax_extension(names[i]);
}

void VelumarkExtensionSet::attachTo(cmark_parser *parser) const
{
    cmark_parser_attach_syntax_extension(parser, ours_);
    for (cmark_syntax_extension *extension : gfm_)
        if (extension)
            cmark_parser_attach_syntax_extension(parser, extension);
}

cmark_node *HashTagSyntax::match(cmark_inline_parser *inlineParser)
{
    const int start = cmark_inline_parser_get_offset(inlineParser);
    cmark_inline_parser_advance_offset(inlineParser);
    std::string shown = "#" + takeWhile(inlineParser, isTagByte, std::string::npos);
    if (shown.size() == 1) {
        cmark_inline_parser_set_offset(inlineParser, start);
        return nullptr;
    }
    // Shown trimmed; the address is the shown text without its hash signs (the match
    // holds none after the first). Only a match that may end in white space (an ASCII
    // one, or any character beyond ASCII) needs the full trim.
    const unsigned char last = static_cast<unsigned char>(shown.back());
    if (last >= 0x80 || std::isspace(last))
        shown = QString::fromUtf8(shown.data(), qsizetype(shown.size())).trimmed().toStdString();
    const std::string target = markdown_html::tagLinkPrefix + shown.substr(1);
    cmark_node *link = cmark_node_new(CMARK_NODE_LINK);
    cmark_node_set_url(link, target.c_str());
    cmark_node *text = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(text, shown.c_str());
    cmark_node_append_child(link, text);
    return link;
}

int EnterSyntax::parseOption()
{
    return CMARK_OPT_HARDBREAKS;
}

cmark_node *EmojiSyntax::match(cmark_inline_parser *inlineParser)
{
    const int start = cmark_inline_parser_get_offset(inlineParser);
    cmark_inline_parser_advance_offset(inlineParser);
    const std::string name = takeWhile(inlineParser, isShortcodeByte, longestShortcodeName() + 1);
    if (!name.empty() && cmark_inline_parser_peek_char(inlineParser) == ':') {
        const QString emoji = emojiForShortcode(name);
        if (!emoji.isEmpty()) {
            cmark_inline_parser_advance_offset(inlineParser);
            return textNode(emoji.toUtf8());
        }
    }
    cmark_inline_parser_set_offset(inlineParser, start);
    return nullptr;
}
