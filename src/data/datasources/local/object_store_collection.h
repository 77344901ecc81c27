#pragma once

#include "data/core/sqlite_database.h"
#include "data/datasources/local/object_store_schema.h"

#include <QStringList>
#include <functional>
#include <optional>

class ObjectStore;

// Part of a collection's records kept beside their rows (the page content journal):
// every read sees it applied, and a put or delete of a row supersedes it.
class RowOverlay {
public:
    virtual ~RowOverlay() = default;
    // Before a query with this clause, whose conditions or order may need the overlay
    // folded into the rows first.
    virtual void beforeQuery(const QString &clause) = 0;
    // A row just read, by id or by a query.
    virtual void apply(StoredRow &row) const = 0;
    // In the write transaction that has put or deleted the row with this id.
    virtual void superseded(const QString &id) = 0;
};

// One collection as an SQLite table: a column per property (NULL when absent) and
// store_id, the record key, as the primary key. Works on stored rows; ObjectCollection
// below adds the record codec.
//
// A clause is the SQL that follows `FROM "<collection>"`: WHERE, ORDER BY, LIMIT and
// OFFSET with `?N` parameters, e.g.
//   R"(WHERE "story" = ?1 AND ("parent" IS NULL OR "parent" = '') ORDER BY "order" ASC)"
// Clauses are fixed text; every outside value goes in params. Quote column names
// ("order" is an SQL keyword). Text comparisons are case-sensitive; "contains" is
// contains("title", ?1) (a byte search registered on the connection, faster than instr)
// and "any of a list" is "story" IN (SELECT value FROM json_each(?1))
// with the list bound as one parameter.
class ObjectStoreTable {
public:
    ObjectStoreTable(ObjectStore &store, const CollectionSchema &schema);

    const CollectionSchema &schema() const { return schema_; }

    // The overlay is not owned; it must outlive the table's use.
    void setOverlay(RowOverlay *overlay) { overlay_ = overlay; }

    // Creates the table and its indexes when missing and adds the columns of properties
    // that an older file lacks (their values read as absent).
    void ensureTable() const;

    // Inserts the row, or replaces every property of the row with the same id.
    // Only inside a write transaction. Returns the record key.
    qint64 put(const StoredRow &row) const;
    std::optional<StoredRow> getById(const QString &id) const;
    bool deleteById(const QString &id) const;
    QList<StoredRow> findAll(const QString &clause, const SqlParams &params) const;
    // Hands each match to onRow as it is read, so that a long list is never held as rows
    // and as records at once.
    // `leftOut` names properties that are not read (they read as absent).
    void findEach(const QString &clause, const SqlParams &params, const std::function<void(const StoredRow &)> &onRow,
                  const QStringList &leftOut = {}) const;
    // The first match; the clause must not carry its own LIMIT.
    std::optional<StoredRow> findFirst(const QString &clause, const SqlParams &params) const;
    qint64 count(const QString &clause, const SqlParams &params) const;
    // The id of every match, in the clause's order.
    QList<QString> findIds(const QString &clause, const SqlParams &params) const;

private:
    StoredRow readRow(const SqliteStatement &statement) const;
    void bindRow(SqliteStatement &statement, const StoredRow &row, int firstIndex) const;

    void beforeQuery(const QString &clause) const
    {
        if (overlay_)
            overlay_->beforeQuery(clause);
    }
    StoredRow overlaid(StoredRow row) const
    {
        if (overlay_)
            overlay_->apply(row);
        return row;
    }

    ObjectStore &store_;
    const CollectionSchema &schema_;
    RowOverlay *overlay_ = nullptr;
    QString selectColumns_;
    QString upsert_;
    QString selectById_;
    QString deleteById_;
};

// The typed view of one collection: put, get and delete by id, and queries whose
// results are entities read by the collection's codec.
template <class Entity>
class ObjectCollection {
public:
    ObjectCollection(ObjectStore &store, const RecordCodec<Entity> &codec)
        : table_(store, codec.schema()), codec_(codec)
    {
    }

    const ObjectStoreTable &table() const { return table_; }
    ObjectStoreTable &table() { return table_; }

    // Only inside a write transaction. A put with an id that is stored replaces that
    // record; a put that would duplicate a unique index without replace throws.
    qint64 put(const Entity &entity) const { return table_.put(codec_.serialize(entity)); }
    QList<qint64> putAll(const QList<Entity> &entities) const
    {
        QList<qint64> keys;
        keys.reserve(entities.size());
        for (const Entity &entity : entities)
            keys.append(put(entity));
        return keys;
    }
    bool deleteById(const QString &id) const { return table_.deleteById(id); }
    // The number of records removed.
    qsizetype deleteAllById(const QList<QString> &ids) const
    {
        qsizetype removed = 0;
        for (const QString &id : ids)
            removed += table_.deleteById(id) ? 1 : 0;
        return removed;
    }

    std::optional<Entity> getById(const QString &id) const { return read(table_.getById(id)); }
    // For each id, in order, the record or none.
    QList<std::optional<Entity>> getAllById(const QList<QString> &ids) const
    {
        QList<std::optional<Entity>> records;
        records.reserve(ids.size());
        for (const QString &id : ids)
            records.append(getById(id));
        return records;
    }

    // `leftOut` names properties not read: those records carry their defaults there.
    QList<Entity> findAll(const QString &clause = {}, const SqlParams &params = {},
                          const QStringList &leftOut = {}) const
    {
        QList<Entity> records;
        table_.findEach(
            clause, params, [&](const StoredRow &row) { records.append(codec_.deserialize(row)); }, leftOut);
        return records;
    }
    std::optional<Entity> findFirst(const QString &clause = {}, const SqlParams &params = {}) const
    {
        return read(table_.findFirst(clause, params));
    }
    qint64 count(const QString &clause = {}, const SqlParams &params = {}) const
    {
        return table_.count(clause, params);
    }
    QList<QString> findIds(const QString &clause = {}, const SqlParams &params = {}) const
    {
        return table_.findIds(clause, params);
    }

private:
    std::optional<Entity> read(const std::optional<StoredRow> &row) const
    {
        if (!row)
            return std::nullopt;
        return codec_.deserialize(*row);
    }

    ObjectStoreTable table_;
    const RecordCodec<Entity> &codec_;
};
