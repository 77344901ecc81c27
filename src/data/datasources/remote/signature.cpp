/*
 * Reduces a request body to one canonical text, hashes that text together with the key and the
 * time, and writes the digest back into the body. The text comes from digestInput, which takes the
 * sorted pairs from toQueryString; that in turn gets each value from valueText and passes web
 * addresses through encodeUri. The digest covers the exact bytes, so a change to ordering, number
 * format or escaping changes the signature.
 */
#include "data/datasources/remote/signature.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/build_config.h"

#include <QCryptographicHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const QString signKey = QStringLiteral("sign");
const QString timestampKey = QStringLiteral("timestamp");

// Signature fields already in a body are ignored, so signing a signed body again with the same key
// and time gives the same digest.
bool takesPart(const QString &key, const OrderedJson &value)
{
    if (key == signKey || key == timestampKey || value.isNull())
        return false;
    // Only the empty string is dropped here; false, 0, [] and {} still take part.
    return !(value.kind() == OrderedJson::Kind::string && value.toString().isEmpty());
}

// Plain comparison of UTF-16 code units (not code points, not locale order).
bool codeUnitsLess(const QString &a, const QString &b)
{
    // Surrogates sort below U+E000 to U+FFFF: U+1F600 (first unit 0xD83D) comes before U+FF01,
    // though its code point is larger.
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// A real as the service's language writes it: "1.0", "2.5", "1e+21", "1e-7".
QString realText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(d);
    // The forced ".0" keeps reals apart from integers: a real 3 gives "3.0", an integer 3 gives
    // "3".
    if (d == std::floor(d) && magnitude < 1e21)
        return QString::number(d, 'f', 0) + QStringLiteral(".0");
    if (magnitude >= 1e-6 && magnitude < 1e21)
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    QString text = QString::number(d, 'e', QLocale::FloatingPointShortest); // "1e-07", "1.5e+21"
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // Skips the "e" and its sign, so "1e-07" leaves "07", trimmed to "7"; the size check keeps at
    // least one digit.
    QString exponent = text.mid(e + 2);
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return text.left(e + 2) + exponent;
}

bool isUnescaped(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    // "%" is not kept, so an address that is already escaped is escaped again: "%20" becomes
    // "%2520".
    static const char16_t kept[] = u"!#$&'()*+,-./:;=?@_~";
    // The - 1 leaves out the terminating NUL, which would otherwise let U+0000 through unescaped.
    return std::char_traits<char16_t>::find(kept, sizeof(kept) / sizeof(kept[0]) - 1, c) != nullptr;
}

} // namespace

const QRegularExpression &Signature::urlRegex()
{
    static const QRegularExpression re(QStringLiteral("^http(s)?:\\/\\/"));
    return re;
}

QString Signature::encodeUri(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 && isUnescaped(c)) {
            out += QChar(c);
            continue;
        }
        // One code point: a surrogate pair together; a lone surrogate as U+FFFD.
        char32_t cp = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
            // Consumes the low half, which would otherwise be visited again and add a stray
            // "%EF%BF%BD". U+1F600 comes out as "%F0%9F%98%80".
            ++i;
        } else if (QChar::isSurrogate(c)) {
            cp = 0xFFFD;
        }
        const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
        for (const char byte : utf8) {
            // Where char is signed, a byte such as 0xF0 is negative and would index outside the
            // hex table.
            const auto b = static_cast<unsigned char>(byte);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

// Recurses into containers and writes strings without quotes: {"a": [1, "x"]} gives "{a: [1, x]}".
// Nested keys are not sorted, and nested nulls and empty strings stay, because takesPart sees only
// the top level.
QString Signature::valueText(const OrderedJson &value)
{
    switch (value.kind()) {
    case OrderedJson::Kind::null:
        return QStringLiteral("null");
    case OrderedJson::Kind::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case OrderedJson::Kind::integer:
        return QString::number(value.toInteger());
    case OrderedJson::Kind::real:
        return realText(value.toReal());
    case OrderedJson::Kind::string:
        return value.toString();
    case OrderedJson::Kind::array: {
        QStringList items;
        for (const OrderedJson &item : value.toArray())
            items.append(valueText(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case OrderedJson::Kind::object: {
        QStringList items;
        for (const auto &[key, item] : value.toObject())
            items.append(key + QStringLiteral(": ") + valueText(item));
        return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return {};
}

QString Signature::toQueryString(const OrderedJsonObject &body)
{
    QList<QString> keys;
    for (const auto &[key, value] : body) {
        if (takesPart(key, value))
            keys.append(key);
    }
    std::stable_sort(keys.begin(), keys.end(), codeUnitsLess);

    QStringList pairs;
    pairs.reserve(keys.size());
    for (const QString &key : keys) {
        QString text = valueText(body.value(key));
        // Tests the finished text, so an array of addresses, which starts with "[", is left
        // unencoded.
        if (urlRegex().match(text).hasMatch())
            text = encodeUri(text);
        pairs.append(key + QLatin1Char('=') + text);
    }
    return pairs.join(QLatin1Char('&'));
}

QString Signature::digestInput(const OrderedJsonObject &body, const QString &key, const QString &timestamp)
{
    return toQueryString(body) + QStringLiteral("&key=") + key + QStringLiteral("&timestamp=") + timestamp;
}

OrderedJsonObject Signature::sign(std::optional<OrderedJsonObject> body, const QString &key, qint64 timestampMs)
{
    OrderedJsonObject signed_ = body ? std::move(*body) : OrderedJsonObject();
    // One text serves both the digest and the stored field, so the two cannot differ.
    const QString timestamp = QString::number(timestampMs);
    const QByteArray digest =
        QCryptographicHash::hash(digestInput(signed_, key, timestamp).toUtf8(), QCryptographicHash::Md5).toHex().toUpper();
    signed_.insert(signKey, QString::fromLatin1(digest));
    signed_.insert(timestampKey, timestamp);
    return signed_;
}

OrderedJsonObject Signature::sign(std::optional<OrderedJsonObject> body)
{
    return sign(std::move(body), BuildConfig::current().signingKey,
                PlatformServices::clock().now().millisecondsSinceEpoch());
}
