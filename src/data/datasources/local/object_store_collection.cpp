/*
 * Builds the SQL of a collection once from its schema, then moves records between the table and
 * StoredRow lists whose positions follow the order of the schema's properties. A write checks for
 * a write transaction, binds the row and informs the overlay last. A clause query lets the overlay
 * act first, then runs; full rows pass through the overlay before they are handed out, while
 * counts and ids do not. ensureTable has to run before the reads and writes, which count on its
 * columns and indexes.
 */
#include "data/datasources/local/object_store_collection.h"

#include "core/utils/helper.h"
#include "data/datasources/local/object_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

namespace {

// Inner double quotes are not doubled, so an identifier must not contain one; the names passed
// here come from the schema.
QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Serves both CREATE TABLE and ADD COLUMN, so a column gets the same type whichever way it came to
// exist. A list of texts is kept as one JSON text; dates and booleans are kept as numbers.
QString columnType(PropertyType type)
{
    switch (type) {
    case PropertyType::text:
    case PropertyType::textList:
        return QStringLiteral("TEXT");
    case PropertyType::dateTime:
    case PropertyType::integer:
    case PropertyType::byte:
    case PropertyType::boolean:
        break;
    }
    return QStringLiteral("INTEGER");
}

// An empty clause leaves the statement as it is, so it matches the whole table.
QString withClause(const QString &sql, const QString &clause)
{
    return clause.isEmpty() ? sql : sql + QLatin1Char(' ') + clause;
}

} // namespace

// Only builds text and does not touch the database. The schema is held by reference and must
// outlive the table. With the properties id and title, the upsert takes (store_id, "id", "title")
// from (?1, ?2, ?3).
ObjectStoreTable::ObjectStoreTable(ObjectStore &store, const CollectionSchema &schema)
    : store_(store), schema_(schema)
{
    QStringList columns;
    QStringList placeholders{QStringLiteral("?1")};
    QStringList assignments;
    for (qsizetype i = 0; i < schema.properties.size(); ++i) {
        const QString column = quoted(schema.properties[i].name);
        columns << column;
        placeholders << QStringLiteral("?%1").arg(i + 2);
        // store_id is not among the assignments, so a replaced row keeps the key it was inserted
        // with.
        assignments << QStringLiteral("%1 = excluded.%1").arg(column);
    }
    const QString table = quoted(schema.name);
    selectColumns_ = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table);
    // An upsert on id alone: a clash on username or email must fail, not replace a
    // second record as INSERT OR REPLACE would.
    upsert_ = QStringLiteral("INSERT INTO %1 (store_id, %2) VALUES (%3) ON CONFLICT(\"id\") DO UPDATE SET %4")
                  .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")),
                       assignments.join(QStringLiteral(", ")));
    selectById_ = selectColumns_ + QStringLiteral(" WHERE \"id\" = ?1");
    deleteById_ = QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?1").arg(table);
}

// The order matters: the table first, then the columns an older file lacks, then the indexes,
// since an index on a column not yet added would fail. Columns are only added; one that the schema
// no longer names stays in the file.
void ObjectStoreTable::ensureTable() const
{
    SqliteDatabase &db = store_.database();
    const QString table = quoted(schema_.name);
    QStringList columns{QStringLiteral("store_id INTEGER PRIMARY KEY")};
    for (const StoredProperty &p : schema_.properties)
        columns << quoted(p.name) + QLatin1Char(' ') + columnType(p.type);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2) STRICT")
                   .arg(table, columns.join(QStringLiteral(", "))));

    QSet<QString> existing;
    {
        // The inner scope ends this statement before ALTER TABLE changes the table it reads about.
        SqliteStatement info = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        info.bind(1, schema_.name);
        while (info.step())
            existing.insert(info.columnText(0));
    }
    for (const StoredProperty &p : schema_.properties) {
        if (!existing.contains(p.name))
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                           .arg(table, quoted(p.name), columnType(p.type)));
    }

    // The upsert's ON CONFLICT("id") needs a unique index on exactly this column; without it
    // SQLite refuses the statement.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2(\"id\")")
                   .arg(quoted(schema_.name + QStringLiteral("_id")), table));
    // An index on "story" in the collection "Page" is named "Page_story". IF NOT EXISTS compares
    // names only, so changing the unique flag of an index does not alter one already in the file.
    for (const StoredIndex &index : schema_.indexes) {
        db.execute(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3(%4)")
                       .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                            quoted(schema_.name + QLatin1Char('_') + index.property), table, quoted(index.property)));
    }
}

// Property i goes to parameter firstIndex + i. A row shorter than the schema binds NULL for the
// rest, so putting it clears those columns in a stored record.
void ObjectStoreTable::bindRow(SqliteStatement &statement, const StoredRow &row, int firstIndex) const
{
    for (qsizetype i = 0; i < schema_.properties.size(); ++i) {
        const StoredValue value = i < row.size() ? row[i] : StoredValue();
        const int index = firstIndex + int(i);
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                // The branch follows the type the value holds, not the type the schema declares
                // for the property.
                if constexpr (std::is_same_v<T, std::monostate>)
                    statement.bind(index, SqlValue());
                else if constexpr (std::is_same_v<T, DateTime>)
                    statement.bind(index, SqlValue(v.toUtc()));
                else if constexpr (std::is_same_v<T, QStringList>)
                    statement.bind(index, SqlValue(QList<QString>(v)));
                else
                    statement.bind(index, SqlValue(v));
            },
            value);
    }
}

// Column i is read as property i, so the SELECT must give one column per property, in schema
// order.
StoredRow ObjectStoreTable::readRow(const SqliteStatement &statement) const
{
    StoredRow row;
    row.reserve(schema_.properties.size());
    for (qsizetype i = 0; i < schema_.properties.size(); ++i) {
        const int column = int(i);
        // Tested before the type, so that an absent value stays distinct from a stored 0, false or
        // empty text.
        if (statement.isNull(column)) {
            row.append(std::monostate{});
            continue;
        }
        switch (schema_.properties[i].type) {
        case PropertyType::text:
            row.append(statement.columnText(column));
            break;
        case PropertyType::dateTime:
            row.append(DateTime::fromMicrosecondsSinceEpoch(statement.columnInt64(column), true));
            break;
        // A byte travels as qint64 like an integer, so stored::integer reads both.
        case PropertyType::integer:
        case PropertyType::byte:
            row.append(statement.columnInt64(column));
            break;
        case PropertyType::boolean:
            // Only a stored true reads as true.
            row.append(statement.columnInt64(column) == 1);
            break;
        case PropertyType::textList: {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(statement.columnText(column).toUtf8(), &error);
            QStringList list;
            // An empty array is a valid, empty list, unlike NULL, which was taken as absent above.
            // One element of another kind rejects the whole value: ["a", 3] throws rather than
            // giving a shortened list.
            bool valid = error.error == QJsonParseError::NoError && document.isArray();
            if (valid) {
                for (const QJsonValue &element : document.array()) {
                    if (!element.isString()) {
                        valid = false;
                        break;
                    }
                    list.append(element.toString());
                }
            }
            if (!valid) {
                throw StoreError(QStringLiteral("Stored value of %1.%2 is not a list of texts")
                                     .arg(schema_.name, schema_.properties[i].name));
            }
            row.append(list);
            break;
        }
        }
    }
    return row;
}

qint64 ObjectStoreTable::put(const StoredRow &row) const
{
    store_.requireWriteTxn();
    const int idPosition = schema_.idPosition();
    // An id that is present but not text throws here, before anything is written.
    const QString id = stored::text(idPosition < row.size() ? row[idPosition] : StoredValue());
    const qint64 key = Helper::fastHash(id);
    SqliteStatement statement = store_.database().prepare(upsert_);
    statement.bind(1, key);
    // Parameter 1 holds the key, so the properties start at 2.
    bindRow(statement, row, 2);
    statement.run();
    // Last: the overlay may drop what `row` refers to.
    if (overlay_)
        overlay_->superseded(id);
    return key;
}

// No beforeQuery here: finding a row by id does not depend on what the overlay holds, so applying
// it to the row found is enough.
std::optional<StoredRow> ObjectStoreTable::getById(const QString &id) const
{
    SqliteStatement statement = store_.database().prepare(selectById_);
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return overlaid(readRow(statement));
}

bool ObjectStoreTable::deleteById(const QString &id) const
{
    store_.requireWriteTxn();
    SqliteStatement statement = store_.database().prepare(deleteById_);
    statement.bind(1, id);
    statement.run();
    // Read before the overlay is told, because statements it might run could change the
    // connection's count.
    const bool removed = store_.database().changes() > 0;
    // The overlay is told even when no row was removed.
    if (overlay_)
        overlay_->superseded(id);
    return removed;
}

QList<StoredRow> ObjectStoreTable::findAll(const QString &clause, const SqlParams &params) const
{
    QList<StoredRow> rows;
    findEach(clause, params, [&](const StoredRow &row) { rows.append(row); });
    return rows;
}

// onRow runs while the statement is still being stepped, and an exception from it ends the query
// early.
void ObjectStoreTable::findEach(const QString &clause, const SqlParams &params,
                                const std::function<void(const StoredRow &)> &onRow, const QStringList &leftOut) const
{
    beforeQuery(clause);
    // The columns left out are selected as NULL, so that the database neither reads nor
    // converts them; the overlay may hand back its own copy of a row, so they are
    // dropped from what it gives too.
    QString select = selectColumns_;
    QList<qsizetype> dropped;
    if (!leftOut.isEmpty()) {
        QStringList columns;
        for (qsizetype i = 0; i < schema_.properties.size(); ++i) {
            const QString &name = schema_.properties[i].name;
            // NULL keeps the later columns in place for readRow. For id, title, body with title
            // left out, the SELECT gives "id", NULL, "body" and dropped holds 1. A name the schema
            // does not know has no effect.
            if (leftOut.contains(name)) {
                columns << QStringLiteral("NULL");
                dropped << i;
            } else {
                columns << quoted(name);
            }
        }
        select = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), quoted(schema_.name));
    }
    SqliteStatement statement = store_.database().prepare(withClause(select, clause));
    statement.bindAll(params);
    while (statement.step()) {
        StoredRow row = overlaid(readRow(statement));
        for (const qsizetype i : std::as_const(dropped))
            if (i < row.size())
                row[i] = std::monostate{};
        onRow(row);
    }
}

// LIMIT 1 goes after the clause, so an ORDER BY in it decides which match comes first; without
// one, SQLite may give any match.
std::optional<StoredRow> ObjectStoreTable::findFirst(const QString &clause, const SqlParams &params) const
{
    beforeQuery(clause);
    SqliteStatement statement =
        store_.database().prepare(withClause(selectColumns_, clause) + QStringLiteral(" LIMIT 1"));
    statement.bindAll(params);
    if (!statement.step())
        return std::nullopt;
    return overlaid(readRow(statement));
}

// COUNT(*) gives a single row, and a LIMIT in the clause acts on that row, not on the matches: 40
// matches with LIMIT 10 still count 40. An OFFSET of 1 skips the row and gives 0.
qint64 ObjectStoreTable::count(const QString &clause, const SqlParams &params) const
{
    beforeQuery(clause);
    SqliteStatement statement =
        store_.database().prepare(withClause(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(schema_.name), clause));
    statement.bindAll(params);
    return statement.step() ? statement.columnInt64(0) : 0;
}

// Reads just the id column and does not apply the overlay, which matters here only through the
// clause's conditions and order.
QList<QString> ObjectStoreTable::findIds(const QString &clause, const SqlParams &params) const
{
    beforeQuery(clause);
    SqliteStatement statement = store_.database().prepare(
        withClause(QStringLiteral("SELECT \"id\" FROM ") + quoted(schema_.name), clause));
    statement.bindAll(params);
    QList<QString> ids;
    while (statement.step())
        ids.append(statement.columnText(0));
    return ids;
}
