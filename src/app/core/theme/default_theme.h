#pragma once

#include "app/core/theme/velumark_theme.h"

// The application's looks. Holds no state: every call builds a new value.
class DefaultTheme : public VelumarkTheme {
public:
    ThemeData lightTheme() const override;
    ThemeData darkTheme() const override;
    MarkdownStyleSheet lightMarkdownStyleSheet(const QString &fontFamily) const override;
    MarkdownStyleSheet darkMarkdownStyleSheet(const QString &fontFamily) const override;

    // The tokens behind the two UI themes (light and dark with every override).
    static ThemeTokens lightTokens();
    static ThemeTokens darkTokens();
    // The platform's default text roles of each brightness, before the overrides.
    static TextTheme baseTextTheme(bool dark);
    // The base theme's card colour of each brightness.
    static QColor baseCardColor(bool dark);
};
