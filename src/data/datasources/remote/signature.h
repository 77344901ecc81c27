#pragma once

#include "data/core/ordered_json.h"

#include <QRegularExpression>
#include <QString>
#include <optional>

// Signs request bodies so the service can check each one against the shared key
// and the signing time.
class Signature {
public:
    Signature() = delete;

    // ^http(s)?:// (case-sensitive): values that are web addresses.
    static const QRegularExpression &urlRegex();

    // The body (a new one when there is none) with "sign" (upper-case MD5 of the
    // digest input) and "timestamp" (milliseconds since the epoch, as text) set;
    // keys that were not there before are appended, "sign" before "timestamp".
    // The key is BuildConfig::current().signingKey, the time the clock's now.
    static OrderedJsonObject sign(std::optional<OrderedJsonObject> body);
    // The same with the key and time given.
    static OrderedJsonObject sign(std::optional<OrderedJsonObject> body, const QString &key, qint64 timestampMs);

    // "k1=v1&k2=v2": the keys other than "sign" and "timestamp" whose value is not
    // null and not "", sorted by UTF-16 code units; web addresses percent-encoded.
    static QString toQueryString(const OrderedJsonObject &body);
    // toQueryString + "&key=" + key + "&timestamp=" + timestamp.
    static QString digestInput(const OrderedJsonObject &body, const QString &key, const QString &timestamp);
    // The text form of a value as it enters the digest input.
    static QString valueText(const OrderedJson &value);
    // ECMAScript encodeURI.
    static QString encodeUri(const QString &text);
};
