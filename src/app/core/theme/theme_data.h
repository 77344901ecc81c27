#pragma once

#include "app/core/theme/theme_tokens.h"

#include <QFont>
#include <QPalette>
#include <QString>

// One look as the toolkit applies it: the tokens, and the palette, application font and
// style sheet generated from them. Compared by its tokens (the rest follows from them).
class ThemeData {
public:
    ThemeData() = default;
    static ThemeData fromTokens(ThemeTokens tokens);

    const ThemeTokens &tokens() const { return tokens_; }
    bool isDark() const { return tokens_.dark; }
    const QPalette &palette() const { return palette_; }
    const QString &styleSheet() const { return styleSheet_; }
    const QFont &font() const { return font_; }

    bool operator==(const ThemeData &other) const { return tokens_ == other.tokens_; }

private:
    ThemeTokens tokens_;
    QPalette palette_;
    QString styleSheet_;
    QFont font_;
};

// The one builder of the application style sheet.
QString buildThemeStyleSheet(const ThemeTokens &tokens);
// The palette of the look (Fusion reads it for every stock control).
QPalette buildThemePalette(const ThemeTokens &tokens);
