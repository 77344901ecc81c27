#include "data/core/text_splice.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// Blocks compared with memcmp before the exact unit is searched for: the scan runs at
// memory speed over the long unchanged parts of a page.
constexpr qsizetype block = 1024;

qsizetype commonPrefix(const QChar *a, const QChar *b, qsizetype n)
{
    qsizetype i = 0;
    while (i + block <= n && std::memcmp(a + i, b + i, block * sizeof(QChar)) == 0)
        i += block;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The common suffix of a[0, aSize) and b[0, bSize), at most n units long.
qsizetype commonSuffix(const QChar *a, qsizetype aSize, const QChar *b, qsizetype bSize, qsizetype n)
{
    qsizetype i = 0;
    while (i + block <= n && std::memcmp(a + aSize - i - block, b + bSize - i - block, block * sizeof(QChar)) == 0)
        i += block;
    while (i < n && a[aSize - i - 1] == b[bSize - i - 1])
        ++i;
    return i;
}

} // namespace

TextSplice TextSplice::between(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = commonPrefix(before.data(), after.data(), shorter);
    // Both texts share the unit before the cut: a high surrogate there would leave its low
    // half on the other side.
    if (prefix > 0 && before[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = commonSuffix(before.data(), before.size(), after.data(), after.size(), shorter - prefix);
    if (suffix > 0 && before[before.size() - suffix].isLowSurrogate())
        --suffix;
    TextSplice change;
    change.start = prefix;
    change.removed = before.size() - prefix - suffix;
    change.inserted = after.sliced(prefix, after.size() - prefix - suffix).toString();
    return change;
}

QString storedFormOf(const QString &text)
{
    const bool hasSurrogate = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    if (!hasSurrogate)
        return text;
    // The same round trip as a write and a read of the store (see SqliteStatement::columnText).
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(text.toUtf8());
}
