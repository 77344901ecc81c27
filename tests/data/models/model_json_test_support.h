#pragma once

#include "core/utils/errors.h"
#include "core/utils/record.h"
#include "data/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <ostream>
#include <stdexcept>

// Readable failure output for texts and records (the text form masks secrets, so
// tests that care about a secret compare the field itself).
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

template <record::Record R>
[[maybe_unused]] static void PrintTo(const R &value, std::ostream *os)
{
    *os << value.toString().toStdString();
}

namespace modeltest {

// The object of a JSON text; throws on anything else so that a typo in a test shows.
inline QJsonObject parse(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::invalid_argument(std::string("test JSON is not an object: ") + json);
    return doc.object();
}

// What the receiving side sees of a body we wrote: its text parsed again.
inline QJsonObject reparse(const OrderedJsonObject &body)
{
    return QJsonDocument::fromJson(body.toJson()).object();
}

} // namespace modeltest
