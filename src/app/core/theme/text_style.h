#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

// Where a text run sits on its line: the ideographic baseline keeps CJK and Latin
// glyphs of mixed labels on one bottom line.
enum class TextBaseline { alphabetic, ideographic };

// A text style whose properties may each be unset; an unset property takes the
// value of the style it is resolved against (the renderer's or the widget's default).
struct TextStyle {
    std::optional<QColor> color;
    std::optional<qreal> fontSize;  // pixels
    std::optional<int> fontWeight;  // 100..900, as in CSS
    std::optional<qreal> height;    // line height as a multiple of the font size
    std::optional<QString> fontFamily;
    std::optional<QColor> backgroundColor;
    std::optional<TextBaseline> textBaseline;

    bool operator==(const TextStyle &) const = default;

    // This style with every property `other` sets taken from `other`.
    TextStyle merge(const TextStyle &other) const;
    TextStyle withColor(QColor c) const;
    TextStyle withSize(qreal px) const;
    TextStyle withWeight(int weight) const;
    TextStyle withFamily(QString family) const;

    // A font for this style: the given family first when it is set and not empty,
    // then `fallbackFamilies`; size and weight where they are set.
    QFont toFont(const QFont &base, const QStringList &fallbackFamilies) const;
};

// A style sheet declaration naming `families` in their order (font-family: "A", "B";).
// The application style sheet names the interface's families for every widget; a
// widget whose own family must win over it (the editor's) declares it in a style sheet
// of its own. Quotes and backslashes in a name (a user's font file names it) are escaped.
QString fontFamilyDeclaration(const QStringList &families);

// The families every screen uses, so glyph shapes never depend on the locale.
QStringList defaultFontFamilies();
// The application font: the default families at `pixelSize`.
QFont defaultFont(int pixelSize = 14);
