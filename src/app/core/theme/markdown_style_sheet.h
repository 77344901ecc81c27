#pragma once

#include "app/core/theme/text_style.h"

#include <QColor>
#include <QMarginsF>

#include <optional>

// One border side of a box.
struct BorderSide {
    qreal width = 0;
    QColor color;
    bool operator==(const BorderSide &) const = default;
};

// The decoration of a markdown block; unset sides draw nothing.
struct BoxDecoration {
    std::optional<QColor> color;  // fill; unset means no fill
    std::optional<BorderSide> left;
    std::optional<BorderSide> top;
    std::optional<BorderSide> right;
    std::optional<BorderSide> bottom;
    std::optional<qreal> borderRadius;
    bool operator==(const BoxDecoration &) const = default;
};

// Insets in the order left, top, right, bottom.
struct EdgeInsets {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    bool operator==(const EdgeInsets &) const = default;
};

// The look of rendered markdown: one optional style or decoration per element; an unset
// element takes the renderer's default.
struct MarkdownStyleSheet {
    std::optional<TextStyle> p;
    std::optional<TextStyle> a;
    std::optional<TextStyle> blockquote;
    std::optional<BoxDecoration> blockquoteDecoration;
    std::optional<EdgeInsets> blockquotePadding;
    std::optional<BoxDecoration> horizontalRuleDecoration;
    std::optional<TextStyle> code;
    std::optional<BoxDecoration> codeblockDecoration;
    std::optional<TextStyle> listBullet;
    std::optional<TextStyle> h1;
    std::optional<TextStyle> h2;
    std::optional<TextStyle> h3;
    std::optional<TextStyle> h4;
    std::optional<TextStyle> h5;
    std::optional<TextStyle> h6;
    std::optional<TextStyle> tableBody;
    std::optional<BoxDecoration> tableCellsDecoration;
    std::optional<TextStyle> checkbox;
    std::optional<qreal> blockSpacing;

    // Left unset in both looks; kept so the renderer can ask for every element.
    std::optional<TextStyle> em;
    std::optional<TextStyle> strong;
    std::optional<TextStyle> tableHead;

    bool operator==(const MarkdownStyleSheet &) const = default;
};
