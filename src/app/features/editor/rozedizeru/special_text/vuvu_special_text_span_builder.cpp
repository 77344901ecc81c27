#include "app/features/editor/rozedizeru/special_text/vuvu_special_text_span_builder.h"

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QFont>
#include <algorithm>

VuvuSpecialTextSpanBuilder::VuvuSpecialTextSpanBuilder(qreal fontSize, ImageTap onImageTap, QColor accent)
    : fontSize_(fontSize), onImageTap_(std::move(onImageTap)), accent_(std::move(accent))
{
}

void VuvuSpecialTextSpanBuilder::tapImage(const QString &url) const
{
    if (onImageTap_)
        onImageTap_(url);
}

QTextCharFormat VuvuSpecialTextSpanBuilder::hashTagFormat() const
{
    QTextCharFormat f;
    f.setForeground(accent_);
    return f;
}

QTextCharFormat VuvuSpecialTextSpanBuilder::boldFormat() const
{
    QTextCharFormat f;
    f.setFontWeight(QFont::DemiBold); // 600
    return f;
}

QTextCharFormat VuvuSpecialTextSpanBuilder::strikethroughFormat() const
{
    QTextCharFormat f;
    f.setFontStrikeOut(true);
    return f;
}

QTextCharFormat VuvuSpecialTextSpanBuilder::imageNameFormat() const
{
    QTextCharFormat f;
    f.setForeground(accent_);
    f.setFontUnderline(true);
    f.setAnchor(true);
    return f;
}

QTextCharFormat VuvuSpecialTextSpanBuilder::hiddenFormat()
{
    QTextCharFormat f;
    // A tiny font with its advances shrunk to a hundredth: the characters still
    // exist for the caret, selection and copying, but take no visible width and
    // never raise the line.
    f.setFontPointSize(1);
    f.setFontLetterSpacingType(QFont::PercentageSpacing);
    f.setFontLetterSpacing(1);
    f.setForeground(QColor(Qt::transparent));
    return f;
}

void VuvuSpecialTextSpanBuilder::appendPieces(const SpecialSpan &span, int from, int to, QList<Piece> &out) const
{
    from = std::max(from, span.start);
    to = std::min(to, span.end);
    if (from >= to || !span.styled)
        return;
    auto add = [&](int a, int b, const QTextCharFormat &format, bool hidden) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (a < b)
            out.append(Piece{a, b, span.kind, hidden, format});
    };
    switch (span.kind) {
    case SpecialTextKind::hashTag:
        add(span.start, span.end, hashTagFormat(), false);
        break;
    case SpecialTextKind::bold:
        add(span.start, span.end, boldFormat(), false);
        break;
    case SpecialTextKind::strikethrough:
        add(span.start, span.end, strikethroughFormat(), false);
        break;
    case SpecialTextKind::imageLink: {
        const QTextCharFormat hidden = hiddenFormat();
        add(span.start, span.shownStart, hidden, true);
        add(span.shownStart, span.shownEnd, imageNameFormat(), false);
        add(span.shownEnd, span.end, hidden, true);
        break;
    }
    }
}

QList<VuvuSpecialTextSpanBuilder::Piece> VuvuSpecialTextSpanBuilder::build(QStringView text) const
{
    QList<Piece> out;
    int at = 0;
    auto plain = [&](int until) {
        if (until > at)
            out.append(Piece{at, until, std::nullopt, false, {}});
        at = std::max(at, until);
    };
    for (const SpecialSpan &span : MarkTokenizer::tokenize(text)) {
        plain(span.start);
        if (!span.styled) {
            plain(span.end);
            continue;
        }
        appendPieces(span, span.start, span.end, out);
        at = span.end;
    }
    plain(int(text.size()));
    return out;
}
