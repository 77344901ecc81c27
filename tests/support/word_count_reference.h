#pragma once

// The word and punctuation counts written as regular expressions, the plain way to
// state them. The hand-written counters must agree with these on any text.

#include <QRegularExpression>
#include <QString>

namespace reference {

inline int countMatches(const QRegularExpression &re, const QString &text)
{
    int count = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QStringView s = m.capturedView();
        count += s.front().unicode() < 0x4E00 ? 1 : int(s.size());
    }
    return count;
}

inline int wordCount(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("[a-zA-Z0-9_\\x{0392}-\\x{03c9}\\x{0410}-\\x{04F9}]+|"
                       "[\\x{4E00}-\\x{9FFF}\\x{3400}-\\x{4dbf}\\x{f900}-\\x{faff}\\x{3040}-\\x{309f}\\x{ac00}-\\x{d7af}]+"),
        QRegularExpression::MultilineOption);
    return text.isEmpty() ? 0 : countMatches(re, text);
}

inline int tokenCount(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("[\\x{0021}-\\x{002F}\\x{003A}-\\x{0040}\\x{005B}-\\x{0060}\\x{007B}-\\x{007F}"
                       "\\x{3002}\\x{FF1F}\\x{FF01}\\x{FF0C}\\x{3001}\\x{FF1B}\\x{FF1A}\\x{201C}\\x{201D}"
                       "\\x{2018}\\x{2019}\\x{FF08}\\x{FF09}\\x{300A}\\x{300B}\\x{3008}\\x{3009}\\x{3010}"
                       "\\x{3011}\\x{300E}\\x{300F}\\x{300C}\\x{300D}\\x{FE43}\\x{FE44}\\x{3014}\\x{3015}"
                       "\\x{2026}\\x{2014}\\x{FF5E}\\x{FE4F}\\x{FFE5}]+"),
        QRegularExpression::MultilineOption);
    return text.isEmpty() ? 0 : countMatches(re, text);
}

// A deterministic mixed text of Latin, Greek, Cyrillic, CJK, kana, Hangul and
// punctuation, about `units` UTF-16 code units long.
inline QString mixedCorpus(qsizetype units, quint32 seed = 7)
{
    static const char16_t *pieces[] = {
        u"The quick brown fox", u" ", u"，", u"。", u"我们今天写小说", u"の", u"漢字の", u"カタカナ",
        u"café au lait", u"it's 3.14", u"！！", u"……", u"Привет мир", u"αβγ Ω", u"한국어 문장", u"\n",
        u"“引号”", u"《书名》", u"snake_case_42", u"㐀㐁", u"—", u"(x) [y] {z}", u"😀", u"豈更",
    };
    constexpr int n = sizeof(pieces) / sizeof(pieces[0]);
    QString out;
    out.reserve(units + 32);
    quint32 state = seed;
    while (out.size() < units) {
        state = state * 1664525u + 1013904223u;
        out += QString::fromUtf16(pieces[(state >> 16) % n]);
    }
    return out;
}

} // namespace reference
