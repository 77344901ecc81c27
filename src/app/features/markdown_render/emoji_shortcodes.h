#pragma once

#include <QString>
#include <string_view>

// The emoji of a shortcode name as written between colons (":tada:" has the name
// "tada"); empty for a name we do not know.
QString emojiForShortcode(std::string_view name);
// The length of the longest name we know.
std::size_t longestShortcodeName();
