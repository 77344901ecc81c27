/*
 * Checks and converts the JSON values of sync messages before the engine uses them. The require
 * functions and parseTimestamp throw FormatError on a value of the wrong type, while idText turns
 * whatever it is given into text. No state is kept between calls.
 */
#include "domain/usecases/sync/sync_messages.h"

#include "core/utils/errors.h"

#include <QJsonDocument>
#include <QVariant>
#include <algorithm>

namespace sync_messages {

namespace {
// Never returns, so the code after a failed type check can convert the value without a further
// test.
[[noreturn]] void wrongType(const QString &what, const QString &expected)
{
    throw FormatError(QStringLiteral("%1 is not %2").arg(what, expected));
}

// Integral JSON numbers are held as integers; anything else has a fraction.
bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}
} // namespace

QJsonObject emptyChangeSet()
{
    return QJsonObject{{QStringLiteral("created"), QJsonArray()},
                       {QStringLiteral("updated"), QJsonArray()},
                       {QStringLiteral("deleted"), QJsonArray()}};
}

QJsonObject requireMap(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        wrongType(what, QStringLiteral("a map"));
    return value.toObject();
}

QJsonArray requireList(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        wrongType(what, QStringLiteral("a list"));
    return value.toArray();
}

QString requireText(const QJsonValue &value, const QString &what)
{
    if (!value.isString())
        wrongType(what, QStringLiteral("text"));
    return value.toString();
}

bool requireBool(const QJsonValue &value, const QString &what)
{
    if (!value.isBool())
        wrongType(what, QStringLiteral("a boolean"));
    return value.toBool();
}

// Takes a number or its decimal text: 1700 and " 1700 " both give 1700. A fraction, empty text or
// digits beyond 64 bits throw, so no timestamp silently becomes 0.
qint64 parseTimestamp(const QJsonValue &value)
{
    if (isInteger(value))
        return value.toInteger();
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 parsed = text.toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    throw FormatError(QStringLiteral("timestamp is not a decimal integer"));
}

// A kind that is absent or null counts as no changes; another non-map throws. A map is returned as
// it came, so its lists may still be missing.
QJsonObject kindChanges(const QJsonObject &changes, const QString &kind)
{
    const QJsonValue value = changes.value(kind);
    if (value.isUndefined() || value.isNull())
        return emptyChangeSet();
    return requireMap(value, QStringLiteral("changes of ") + kind);
}

// An explicit null counts as absent, but false, 0 and empty text count as present.
bool has(const QJsonObject &message, const QString &key)
{
    const QJsonValue value = message.value(key);
    return !value.isUndefined() && !value.isNull();
}

QString idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (isInteger(value))
        return QString::number(value.toInteger());
    // 17 significant digits keep distinct doubles distinct as text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    const QJsonDocument doc = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// The last slice may be shorter, and a start at or past the end gives an empty one, as the loop
// never runs.
QJsonArray sliceOf(const QJsonArray &list, qsizetype from)
{
    QJsonArray slice;
    const qsizetype to = std::min(list.size(), from + sliceSize);
    for (qsizetype i = from; i < to; ++i)
        slice.append(list.at(i));
    return slice;
}

} // namespace sync_messages
