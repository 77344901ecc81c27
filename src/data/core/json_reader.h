#pragma once

#include "core/utils/date_time.h"
#include "core/utils/errors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <limits>
#include <optional>

// Strict reading of a received JSON object. A missing key or JSON null gives the
// caller's default; a value of any other type than the one asked for throws a
// FormatError naming the record and the key, so a malformed answer is never taken
// for a default.
//
//   const JsonReader r(json, "Page");
//   page.title = r.text("title");
//   page.order = r.integer<int>("order", -1);
class JsonReader {
public:
    // `record` names the object in error messages ("Page", "Card.root").
    JsonReader(const QJsonObject &object, QString record);

    // The object to read a record from: the value under "data" when the object has
    // that key (so a whole response envelope can be handed over), otherwise the
    // object itself. A "data" value that is not an object (null included) throws.
    static QJsonObject unwrapData(const QJsonObject &object, const QString &record);

    const QJsonObject &object() const { return object_; }
    // The value under the key; Undefined when missing.
    QJsonValue value(const char *key) const;
    // "Page.title": the name of a key in error messages.
    QString where(const char *key) const;

    QString text(const char *key, const QString &fallback = {}) const;
    // Absent for a missing key or null; an empty text stays an empty text.
    std::optional<QString> optionalText(const char *key) const;
    // A whole number that fits T; a fraction or a value out of T's range throws.
    template <class T = qint64>
    T integer(const char *key, T fallback = 0) const;
    // Whole numbers and fractions alike.
    double real(const char *key, double fallback = 0) const;
    bool boolean(const char *key, bool fallback = false) const;
    std::optional<QJsonObject> object(const char *key) const;
    std::optional<QJsonArray> array(const char *key) const;
    // ISO-8601 text; a zone (Z or an offset) gives a UTC time, none a local time.
    std::optional<DateTime> date(const char *key) const;

    // The same rules for a single value; `where` names it in the error.
    static bool isAbsent(const QJsonValue &value) { return value.isNull() || value.isUndefined(); }
    static QString toText(const QJsonValue &value, const QString &where);
    static qint64 toInteger(const QJsonValue &value, const QString &where);
    static double toReal(const QJsonValue &value, const QString &where);
    static bool toBoolean(const QJsonValue &value, const QString &where);
    static QJsonObject toObject(const QJsonValue &value, const QString &where);
    static QJsonArray toArray(const QJsonValue &value, const QString &where);
    static DateTime toDate(const QJsonValue &value, const QString &where);

    // Throws the FormatError for a value that is not what was expected.
    [[noreturn]] static void wrongType(const QJsonValue &value, const QString &where, const char *expected);
    // "a string", "a number", "null", ...
    static QString typeText(const QJsonValue &value);

private:
    QJsonObject object_;
    QString record_;
};

template <class T>
T JsonReader::integer(const char *key, T fallback) const
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return fallback;
    const qint64 n = toInteger(v, where(key));
    if constexpr (sizeof(T) < sizeof(qint64)) {
        if (n < qint64(std::numeric_limits<T>::min()) || n > qint64(std::numeric_limits<T>::max()))
            throw FormatError(QStringLiteral("%1: %2 is out of range").arg(where(key)).arg(n));
    }
    return T(n);
}
