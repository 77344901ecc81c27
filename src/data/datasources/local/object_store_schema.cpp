/*
 * Finds properties by position and turns stored values into plain types. property() settles
 * defaults and local time for one position of a row; the typed readers then unpack a value, giving
 * an empty result for an absent one and throwing StoreError for one of another kind.
 */
#include "data/datasources/local/object_store_schema.h"

#include "core/utils/errors.h"

// Compares names exactly. The -1 for an unknown name can be passed on to stored::property, which
// throws for it.
int CollectionSchema::positionOf(const QString &property) const
{
    for (qsizetype i = 0; i < properties.size(); ++i) {
        if (properties[i].name == property)
            return int(i);
    }
    return -1;
}

namespace stored {

namespace {

// Being noreturn, it lets the readers below end with this call instead of a return value.
[[noreturn]] void wrongKind(const char *expected)
{
    throw StoreError(QStringLiteral("Stored value is not a %1").arg(QLatin1String(expected)));
}

} // namespace

StoredValue property(const CollectionSchema &schema, const StoredRow &row, int position)
{
    if (position < 0 || position >= schema.properties.size())
        throw StoreError(QStringLiteral("Unknown property with id %1").arg(position));
    // A row may be shorter than the schema; positions past its end count as absent and take the
    // property's readDefault.
    const StoredValue &value = position < row.size() ? row[position] : StoredValue();
    if (std::holds_alternative<std::monostate>(value))
        return schema.properties[position].readDefault;
    // Rows carry dates in UTC, and this is where they become local. A date given by readDefault
    // has already been returned unconverted.
    if (const auto *date = std::get_if<DateTime>(&value))
        return date->toLocal();
    return value;
}

QString text(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return QString();
    if (const auto *v = std::get_if<QString>(&value))
        return *v;
    wrongKind("text");
}

// Keeps absent apart from empty, which text() merges: NULL gives nullopt here, while a stored ""
// gives "".
std::optional<QString> optionalText(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return text(value);
}

qint64 integer(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return 0;
    if (const auto *v = std::get_if<qint64>(&value))
        return *v;
    wrongKind("integer");
}

// A stored 0 gives 0 and an absent value nullopt; integer() gives 0 for both.
std::optional<qint64> optionalInteger(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    return integer(value);
}

bool boolean(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return false;
    if (const auto *v = std::get_if<bool>(&value))
        return *v;
    wrongKind("bool");
}

std::optional<DateTime> dateTime(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return std::nullopt;
    if (const auto *v = std::get_if<DateTime>(&value))
        return *v;
    wrongKind("date-time");
}

QStringList textList(const StoredValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const auto *v = std::get_if<QStringList>(&value))
        return *v;
    wrongKind("list of texts");
}

} // namespace stored
