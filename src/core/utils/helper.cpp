/*
 * Text, date and hash routines, plus thin forwards to the platform services and the data folder.
 * utf8Decode builds on convertStringToUint8List, filterFileName on isFolderNameChar, and
 * getDataPath on dataPath. hmacSha1 takes its key from the build configuration at each call, so
 * its result depends on more than the text. The two path coroutines contain no co_await and finish
 * without suspending.
 */
#include "core/utils/helper.h"

#include "core/platform/connectivity.h"
#include "core/platform/data_folder.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMessageAuthenticationCode>
#include <QStringDecoder>

namespace {

// True for a character that filterFileName drops, not for one it keeps.
bool isFolderNameChar(QChar c)
{
    static const QString chars = QStringLiteral("`~!@#$%^&*()_+<>?:\"{},./;'[]");
    return c.unicode() < 0x80 && chars.contains(c);
}

} // namespace

QString Helper::formatDate(std::optional<DateTime> date)
{
    const QDateTime dt = date.value_or(DateTime::now()).toQDateTime();
    // Seconds are cut off, not rounded: 03:04:59 shows as 03:04.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int Helper::versionCompare(const QString &first, const QString &second)
{
    // A segment's digits without their leading zeros: compared by length, then digit by
    // digit, so a segment of any length compares as its number would, with no overflow.
    auto segment = [](const QString &text, qsizetype &pos) {
        while (pos < text.size() && text[pos] == QLatin1Char('0'))
            ++pos;
        const qsizetype start = pos;
        while (pos < text.size() && text[pos] != QLatin1Char('.')) {
            const QChar c = text[pos];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                throw FormatError(QStringLiteral("Invalid version text: %1").arg(text));
            ++pos;
        }
        return QStringView(text).mid(start, pos - start);
    };
    qsizetype i = 0, j = 0;
    // Runs until both texts are used up. For "1.10" and "1.9" the first segments tie, then "10" is
    // longer than "9", giving 1. For "1.0" and "1" the zero strips to an empty segment, which
    // equals the missing one, giving 0.
    while (i < first.size() || j < second.size()) {
        const QStringView a = segment(first, i);
        const QStringView b = segment(second, j);
        if (a.size() != b.size())
            return a.size() > b.size() ? 1 : -1;
        if (const int order = a.compare(b); order != 0)
            return order > 0 ? 1 : -1;
        // Steps over the dot; at the end of a text this lands one past its size, where segment
        // yields an empty view.
        ++i;
        ++j;
    }
    return 0;
}

QCoro::Task<bool> Helper::isConnected()
{
    co_return co_await PlatformServices::connectivity().isConnected();
}

bool Helper::isSystemDarkMode()
{
    return PlatformServices::isSystemDarkMode();
}

QString Helper::hmacSha1(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray mac = QMessageAuthenticationCode::hash(
        text.toUtf8(), BuildConfig::current().signingKey.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(mac.toBase64());
}

QByteArray Helper::convertStringToUint8List(const QString &text)
{
    // Qt writes "?" for an unpaired surrogate; the program's texts expect U+FFFD.
    QByteArray out;
    // A single unit needs at most three bytes and a surrogate pair four for its two units, so this
    // is enough for any text.
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            // The pair D83D DE00 is U+1F600 and comes out as F0 9F 98 80.
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

QString Helper::utf8Decode(const QString &text)
{
    const QByteArray bytes = convertStringToUint8List(text);
    if (bytes.isEmpty())
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy proxy that works on conversion to QString, so hasError() has a
    // meaning only after this line.
    QString out = decoder.decode(bytes);
    return decoder.hasError() ? QString() : out;
}

QString Helper::filterFileName(const QString &text)
{
    // Dots go too: "a.b/c" becomes "abc", so an extension must be added after filtering. The
    // result may be empty.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isFolderNameChar(c))
            out.append(c);
    }
    return out;
}

QString Helper::dataPath()
{
    return DataFolder::chosen();
}

QCoro::Task<QString> Helper::getDataPath()
{
    co_return dataPath();
}

QCoro::Task<QString> Helper::getApplicationDocumentPath()
{
    // This is the process's working directory at the time of the call.
    co_return QDir::toNativeSeparators(QDir::currentPath());
}

qint64 Helper::fastHash(QStringView text)
{
    // Unsigned arithmetic wraps modulo 2^64, as the algorithm needs. An empty text leaves this
    // start value, whose top bit is set, so its negation 3750763034362895579 is returned.
    quint64 hash = 14695981039346656037ULL;
    constexpr quint64 prime = 1099511628211ULL;
    for (const QChar ch : text) {
        const quint64 u = ch.unicode();
        hash ^= u >> 8;
        hash *= prime;
        hash ^= u & 0xFF;
        hash *= prime;
    }
    // Two's-complement negation of a negative value; -2^63 stays as it is.
    if (hash & (1ULL << 63))
        hash = ~hash + 1;
    return qint64(hash);
}
