#include "data/core/json_reader.h"

#include <cmath>

JsonReader::JsonReader(const QJsonObject &object, QString record) : object_(object), record_(std::move(record)) {}

QJsonObject JsonReader::unwrapData(const QJsonObject &object, const QString &record)
{
    // Looking for the key itself keeps a null "data" apart from a missing one: with record "Page",
    // {"data": null} goes on to toObject and throws "Page.data: expected an object, got null",
    // while {} is returned as it is.
    const auto it = object.constFind(QLatin1String("data"));
    if (it == object.constEnd())
        return object;
    return toObject(*it, record + QStringLiteral(".data"));
}

QJsonValue JsonReader::value(const char *key) const
{
    return object_.value(QLatin1String(key));
}

QString JsonReader::where(const char *key) const
{
    return record_ + QLatin1Char('.') + QLatin1String(key);
}

QString JsonReader::text(const char *key, const QString &fallback) const
{
    const QJsonValue v = value(key);
    return isAbsent(v) ? fallback : toText(v, where(key));
}

std::optional<QString> JsonReader::optionalText(const char *key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toText(v, where(key));
}

double JsonReader::real(const char *key, double fallback) const
{
    const QJsonValue v = value(key);
    return isAbsent(v) ? fallback : toReal(v, where(key));
}

bool JsonReader::boolean(const char *key, bool fallback) const
{
    const QJsonValue v = value(key);
    return isAbsent(v) ? fallback : toBoolean(v, where(key));
}

std::optional<QJsonObject> JsonReader::object(const char *key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toObject(v, where(key));
}

std::optional<QJsonArray> JsonReader::array(const char *key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toArray(v, where(key));
}

std::optional<DateTime> JsonReader::date(const char *key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toDate(v, where(key));
}

QString JsonReader::toText(const QJsonValue &value, const QString &where)
{
    // wrongType always throws, so the conversion below runs only for a string; the other
    // converters rely on this too.
    if (!value.isString())
        wrongType(value, where, "a string");
    return value.toString();
}

qint64 JsonReader::toInteger(const QJsonValue &value, const QString &where)
{
    if (!value.isDouble())
        wrongType(value, where, "an integer");
    const double d = value.toDouble();
    // Infinity equals its own truncation, so it needs the separate finite test. 2.5 differs from 2
    // and throws, while 3.0 passes as 3.
    if (!std::isfinite(d) || d != std::trunc(d))
        throw FormatError(QStringLiteral("%1: expected an integer, got the fraction %2").arg(where).arg(d));
    // Qt keeps integers of the text exactly; a whole double beyond 64 bits gives the
    // default, so two different defaults tell an exact value from one out of range.
    const qint64 exact = value.toInteger(0);
    // For 1e300 the two calls give 0 and 1, which differ, so it throws; a real 0 gives 0 both
    // times and passes.
    if (exact != value.toInteger(1))
        throw FormatError(QStringLiteral("%1: %2 is out of range").arg(where).arg(d));
    return exact;
}

double JsonReader::toReal(const QJsonValue &value, const QString &where)
{
    if (!value.isDouble())
        wrongType(value, where, "a number");
    return value.toDouble();
}

bool JsonReader::toBoolean(const QJsonValue &value, const QString &where)
{
    if (!value.isBool())
        wrongType(value, where, "a boolean");
    return value.toBool();
}

QJsonObject JsonReader::toObject(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        wrongType(value, where, "an object");
    return value.toObject();
}

QJsonArray JsonReader::toArray(const QJsonValue &value, const QString &where)
{
    if (!value.isArray())
        wrongType(value, where, "an array");
    return value.toArray();
}

DateTime JsonReader::toDate(const QJsonValue &value, const QString &where)
{
    if (!value.isString())
        wrongType(value, where, "a date text");
    const auto parsed = DateTime::tryParse(value.toString());
    // The two-argument arg fills both places in one pass, so a "%1" inside the received text stays
    // as it is.
    if (!parsed)
        throw FormatError(QStringLiteral("%1: \"%2\" is not an ISO-8601 date").arg(where, value.toString()));
    return *parsed;
}

void JsonReader::wrongType(const QJsonValue &value, const QString &where, const char *expected)
{
    throw FormatError(QStringLiteral("%1: expected %2, got %3").arg(where, QLatin1String(expected), typeText(value)));
}

QString JsonReader::typeText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    // Undefined leaves the switch for the return below; without a default label, compilers that
    // check enum switches can report an unhandled type.
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}
