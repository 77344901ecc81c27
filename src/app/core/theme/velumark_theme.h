#pragma once

#include "app/core/theme/markdown_style_sheet.h"
#include "app/core/theme/theme_data.h"

#include <QString>

// The theme contract: the two looks, each a UI theme and a markdown style sheet.
class VelumarkTheme {
public:
    virtual ~VelumarkTheme() = default;
    virtual ThemeData lightTheme() const = 0;
    virtual ThemeData darkTheme() const = 0;
    virtual MarkdownStyleSheet lightMarkdownStyleSheet(const QString &fontFamily) const = 0;
    virtual MarkdownStyleSheet darkMarkdownStyleSheet(const QString &fontFamily) const = 0;
};
