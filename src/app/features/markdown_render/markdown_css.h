#pragma once

#include "app/core/theme/markdown_style_sheet.h"

#include <QString>

// The markdown style sheet as CSS for QTextDocument, over the HTML of
// markdown_html::render. Unset elements keep the document's defaults; table rules take
// `tableRule` unless the sheet decorates the cells.
QString markdownCss(const MarkdownStyleSheet &sheet, const QColor &tableRule);

// Each level of block quote indents its blocks by `indent`; the view draws a bar of
// `width` in `color` at the left of each level (none when the sheet has no left side).
struct MarkdownQuoteBar {
    qreal indent = 8;
    qreal width = 0;
    QColor color;
};
MarkdownQuoteBar markdownQuoteBar(const MarkdownStyleSheet &sheet);
