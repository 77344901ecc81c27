#pragma once

#include "app/core/theme/markdown_style_sheet.h"

#include <QString>

// The markdown style sheet as CSS for QTextDocument, over the HTML of
// markdown_html::render. Unset elements keep the document's defaults; table rules take
// `tableRule` unless the sheet decorates the cells.
QString markdownCss(const MarkdownStyleSheet &sheet, const QColor &tableRule);
