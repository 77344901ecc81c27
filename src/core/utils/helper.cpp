#include "core/utils/helper.h"

#include "core/platform/connectivity.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMessageAuthenticationCode>
#include <QStringDecoder>
#include <array>

namespace {

// Character classes of the two counters, one byte per UTF-16 code unit: the low two
// bits are the word class, kToken marks punctuation. A 64 KiB table keeps each count
// a single pass with one load per code unit.
enum : unsigned char { kNone = 0, kWord = 1, kCjk = 2, kWordMask = 3, kToken = 4 };

struct ClassTable {
    std::array<unsigned char, 0x10000> cls{};
    ClassTable()
    {
        auto mark = [this](char16_t from, char16_t to, unsigned char bits) {
            for (char32_t u = from; u <= to; ++u)
                cls[u] |= bits;
        };
        mark(u'a', u'z', kWord);
        mark(u'A', u'Z', kWord);
        mark(u'0', u'9', kWord);
        mark(u'_', u'_', kWord);
        mark(0x0392, 0x03C9, kWord);
        mark(0x0410, 0x04F9, kWord);
        mark(0x4E00, 0x9FFF, kCjk);
        mark(0x3400, 0x4DBF, kCjk);
        mark(0xF900, 0xFAFF, kCjk);
        mark(0x3040, 0x309F, kCjk);
        mark(0xAC00, 0xD7AF, kCjk);
        mark(0x21, 0x2F, kToken);
        mark(0x3A, 0x40, kToken);
        mark(0x5B, 0x60, kToken);
        mark(0x7B, 0x7F, kToken);
        for (char16_t u : {u'。', u'、', u'“', u'”', u'‘', u'’', u'《', u'》', u'〈', u'〉', u'【', u'】', u'『',
                           u'』', u'「', u'」', u'〔', u'〕', u'…', u'—', u'？', u'！', u'，', u'；', u'：', u'（',
                           u'）', u'﹃', u'﹄', u'～', u'﹏', u'￥'})
            cls[u] |= kToken;
    }
};

const unsigned char *classTable()
{
    static const ClassTable table;
    return table.cls.data();
}

// A run whose first unit is below U+4E00 counts one; any other counts its length.
inline int runValue(char16_t first, qsizetype length)
{
    return first < 0x4E00 ? 1 : int(length);
}

bool isFolderNameChar(QChar c)
{
    static const QString chars = QStringLiteral("`~!@#$%^&*()_+<>?:\"{},./;'[]");
    return c.unicode() < 0x80 && chars.contains(c);
}

} // namespace

QString Helper::formatDate(std::optional<DateTime> date)
{
    const QDateTime dt = date.value_or(DateTime::now()).toQDateTime();
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int Helper::versionCompare(const QString &first, const QString &second)
{
    auto segment = [](const QString &text, qsizetype &pos) {
        qint64 value = 0;
        while (pos < text.size() && text[pos] != QLatin1Char('.')) {
            const QChar c = text[pos];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                throw FormatError(QStringLiteral("Invalid version text: %1").arg(text));
            value = value * 10 + (c.unicode() - '0');
            ++pos;
        }
        return value;
    };
    qsizetype i = 0, j = 0;
    while (i < first.size() || j < second.size()) {
        const qint64 a = segment(first, i);
        const qint64 b = segment(second, j);
        if (a > b)
            return 1;
        if (a < b)
            return -1;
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
    QString out = decoder.decode(bytes);
    return decoder.hasError() ? QString() : out;
}

QString Helper::filterFileName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isFolderNameChar(c))
            out.append(c);
    }
    return out;
}

int Helper::wordCount(QStringView text)
{
    // One step per code unit: a change of class starts a run, which counts one; inside
    // a run that began at U+4E00 or above every further unit counts as well.
    const unsigned char *cls = classTable();
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    int count = 0;
    unsigned prev = kNone;
    int perUnit = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        const unsigned c = cls[u] & kWordMask;
        // Written without branches: run boundaries in real text are unpredictable.
        const int starts = c != prev;
        const int live = c != kNone;
        count += starts ? live : perUnit;
        perUnit = starts ? (live & (u >= 0x4E00)) : perUnit;
        prev = c;
    }
    return count;
}

int Helper::tokenCount(QStringView text)
{
    const unsigned char *cls = classTable();
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    int count = 0;
    qsizetype i = 0;
    while (i < n) {
        if (!(cls[p[i]] & kToken)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        do {
            ++i;
        } while (i < n && (cls[p[i]] & kToken));
        count += runValue(p[start], i - start);
    }
    return count;
}

QString Helper::dataPath()
{
    return QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/data"));
}

QCoro::Task<QString> Helper::getDataPath()
{
    co_return dataPath();
}

QCoro::Task<QString> Helper::getApplicationDocumentPath()
{
    co_return QDir::toNativeSeparators(QDir::currentPath());
}

qint64 Helper::fastHash(QStringView text)
{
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
