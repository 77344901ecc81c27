/*
 * Decides how one special text is drawn once its bounds are known. MarkTokenizer passes the kind,
 * the offsets and whether an end was read; finish() starts from a plain span and sets styled only
 * when that kind's checks pass. Offsets in the result refer to the whole text, not to the slice
 * examined.
 */
#include "app/features/editor/rozedizeru/special_text/special_text.h"

namespace special_text {

int startMarkLength(SpecialTextKind kind)
{
    return kind == SpecialTextKind::hashTag ? 1 : 2;
}

bool isWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    if (u < 0x85)
        return false;
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

namespace {
bool hasLineBreak(QStringView text)
{
    for (QChar c : text)
        if (c == u'\n' || c == u'\r')
            return true;
    return false;
}
bool hasWhitespace(QStringView text)
{
    for (QChar c : text)
        if (isWhitespace(c))
            return true;
    return false;
}
} // namespace

SpecialSpan finish(SpecialTextKind kind, QStringView text, int start, int end, bool closed)
{
    SpecialSpan span{.kind = kind, .start = start, .end = end, .closed = closed, .shownStart = start, .shownEnd = end};
    if (!closed)
        return span; // an open special text at the end is plain text
    const QStringView full = text.sliced(start, end - start);
    switch (kind) {
    case SpecialTextKind::hashTag:
        // Ended by a line break, a lone "#" is no hashtag.
        span.styled = !(full.size() == 2 && (full[1] == u'\n' || full[1] == u'\r'));
        break;
    case SpecialTextKind::strikethrough:
    case SpecialTextKind::bold:
        // The slice includes the character that ended the run, so one cut off at its paragraph's
        // end contains a break and stays plain.
        span.styled = !hasLineBreak(full);
        break;
    case SpecialTextKind::imageLink: {
        // A link ended by a line break fails here too, before either pattern runs.
        if (hasWhitespace(full))
            break;
        const auto link = ImageLink::linkRegExp.match(full);
        const auto name = ImageLink::nameRegExp.match(full);
        if (!link.hasMatch() || !name.hasMatch())
            break;
        span.styled = true;
        span.shownStart = start + int(name.capturedStart());
        span.shownEnd = start + int(name.capturedEnd());
        span.link = link.captured();
        break;
    }
    }
    return span;
}

} // namespace special_text
