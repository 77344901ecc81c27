#pragma once

#include "app/core/theme/markdown_style_sheet.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

// The syntaxes the preview parses markdown with: GitHub Flavored Markdown through
// cmark-gfm (tables, strikethrough with two tildes, autolinks, the tag filter; the
// safe mode stays on) and, tried at each position before the standard inline syntaxes,
// our own: a hashtag and an emoji shortcode. One set, made once and never changed.
class VelumarkExtensionSet {
public:
    static const VelumarkExtensionSet &instance();

    // cmark-gfm's options for parsing and for rendering with this set.
    int options() const { return options_; }
    // Attaches the set's extensions to `parser`, ours first (so an emoji is tried
    // before an autolink at ":").
    void attachTo(cmark_parser *parser) const;

private:
    VelumarkExtensionSet();

    int options_;
    cmark_syntax_extension *ours_;
    cmark_syntax_extension *gfm_[4];
};

// "#" and one or more bytes other than "#", space and line feed: a link showing the
// match trimmed, to "$$" and the match without its hash signs. Scans from the current
// position and reads no further than it consumes.
struct HashTagSyntax {
    static constexpr unsigned char startCharacter = '#';
    static cmark_node *match(cmark_inline_parser *inlineParser);
};

// A line break inside a paragraph is a hard break (cmark-gfm's hard-break option; a
// paragraph never holds two line breaks in a row, a blank line ends it).
struct EnterSyntax {
    static int parseOption();
};

// Runs of underscores pair into emphasis by CommonMark's delimiter rules (so
// "snake_case_name" stays text); no option of cmark-gfm changes that.
struct ItalicSyntax {
    static constexpr unsigned char delimiter = '_';
    static int parseOption() { return 0; }
};

// ":name:" of a known emoji; anything else is left to the other syntaxes (the
// autolinks also start at ":"). Reads at most the longest name and the closing colon.
struct EmojiSyntax {
    static constexpr unsigned char startCharacter = ':';
    static cmark_node *match(cmark_inline_parser *inlineParser);
};

// The inset of code: the text of a code block stands this far inside its fill.
struct CodePaddingBuilder {
    static EdgeInsets getPadding() { return {8, 4, 8, 4}; }
};
