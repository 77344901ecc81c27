/*
 * Turns special texts into pieces, each a range of the text with the character format to draw it
 * in. The formats are prepared up front and again on a new accent, then picked by kind.
 * appendPieces() handles one span clipped to a range and emits nothing for plain ones, while
 * build() tokenizes a whole text and fills the gaps with plain pieces.
 */
#include "app/features/editor/rozedizeru/special_text/vuvu_special_text_span_builder.h"

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QFont>
#include <algorithm>

VuvuSpecialTextSpanBuilder::VuvuSpecialTextSpanBuilder(qreal fontSize, ImageTap onImageTap, QColor accent)
    : fontSize_(fontSize), onImageTap_(std::move(onImageTap))
{
    setAccent(std::move(accent));
    bold_.setFontWeight(QFont::DemiBold); // 600
    strikethrough_.setFontStrikeOut(true);
    // A tiny font with its advances shrunk to a hundredth: the characters still exist
    // for the caret, selection and copying, but take no visible width and never
    // raise the line.
    hidden_.setFontPointSize(1);
    hidden_.setFontLetterSpacingType(QFont::PercentageSpacing);
    hidden_.setFontLetterSpacing(1);
    hidden_.setForeground(QColor(Qt::transparent));
}

void VuvuSpecialTextSpanBuilder::tapImage(const QString &url) const
{
    if (onImageTap_)
        onImageTap_(url);
}

void VuvuSpecialTextSpanBuilder::setAccent(QColor accent)
{
    accent_ = std::move(accent);
    // Starting from blank formats leaves nothing of the former accent; the bold, strikethrough and
    // hidden formats don't depend on it.
    hashTag_ = QTextCharFormat();
    hashTag_.setForeground(accent_);
    imageName_ = QTextCharFormat();
    imageName_.setForeground(accent_);
    imageName_.setFontUnderline(true);
    imageName_.setAnchor(true);
}

void VuvuSpecialTextSpanBuilder::appendPieces(const SpecialSpan &span, int from, int to, QList<Piece> &out) const
{
    // Clipping lets a caller ask for part of a span, such as the portion inside one block.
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
    case SpecialTextKind::imageLink:
        add(span.start, span.shownStart, hidden_, true);
        add(span.shownStart, span.shownEnd, imageName_, false);
        add(span.shownEnd, span.end, hidden_, true);
        break;
    }
}

QList<VuvuSpecialTextSpanBuilder::Piece> VuvuSpecialTextSpanBuilder::build(QStringView text) const
{
    QList<Piece> out;
    int at = 0;
    // Everything before `at` is already covered, so adjoining spans add no empty piece. An
    // unstyled span still gets its own piece: "a #\nb" gives 0 to 2, 2 to 4 and 4 to 5, all plain.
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
