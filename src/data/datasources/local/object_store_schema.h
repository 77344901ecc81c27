#pragma once

#include "core/utils/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The stored form of a record: one value per property, in property order. A property may
// be absent (std::monostate) in any stored record, e.g. one written before it existed.
using StoredValue = std::variant<std::monostate, QString, qint64, bool, DateTime, QStringList>;
using StoredRow = QList<StoredValue>;

enum class PropertyType { text, dateTime, integer, byte, boolean, textList };

struct StoredProperty {
    QString name;
    PropertyType type;
    // What a read gives when the property is absent; monostate means "none".
    StoredValue readDefault;
};

struct StoredIndex {
    QString property;
    bool unique;
};

// A collection as the store sees it: its name, its properties in position order and the
// indexes beside the unique, replacing `id` index that every collection has.
struct CollectionSchema {
    QString name;
    QList<StoredProperty> properties;
    QList<StoredIndex> indexes;

    int positionOf(const QString &property) const;
    int idPosition() const { return positionOf(QStringLiteral("id")); }
};

// Read helpers of the record codecs.
namespace stored {

// The value of one property with the read rules of the collection applied: a date reads
// in local time and an absent property gives its read default. Throws StoreError
// "Unknown property with id N" for a position the collection does not have.
StoredValue property(const CollectionSchema &schema, const StoredRow &row, int position);

// Typed views of a value; a value of another kind throws StoreError. The optional forms
// give none for an absent value.
QString text(const StoredValue &value);
std::optional<QString> optionalText(const StoredValue &value);
qint64 integer(const StoredValue &value);
std::optional<qint64> optionalInteger(const StoredValue &value);
bool boolean(const StoredValue &value);
std::optional<DateTime> dateTime(const StoredValue &value);
QStringList textList(const StoredValue &value);

template <class T>
StoredValue of(const std::optional<T> &value)
{
    if (!value)
        return std::monostate{};
    return StoredValue(*value);
}

} // namespace stored

// The codec of one collection: the record's stored properties and the conversions
// between an entity and its stored row (src/data/models/*_model_record.h).
template <class Entity>
struct RecordCodec {
    const CollectionSchema &(*schema)();
    StoredRow (*serialize)(const Entity &);
    Entity (*deserialize)(const StoredRow &);
};
