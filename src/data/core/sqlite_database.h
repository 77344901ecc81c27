#pragma once

#include "core/utils/date_time.h"
#include "core/utils/errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <type_traits>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;
class SqliteDatabase;

// An error reported by SQLite; code() is the extended result code (SQLITE_CONSTRAINT_UNIQUE, ...).
class SqliteError : public StoreError {
public:
    SqliteError(const QString &message, int code) : StoreError(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// One bound parameter. Dates bind as UTC microseconds, enumerations as their position and
// a list of texts as a JSON array, so that `x IN (SELECT value FROM json_each(?1))` tests
// a column against every element of the list.
class SqlValue {
public:
    using Value = std::variant<std::monostate, qint64, double, QString>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    SqlValue(I v) : value_(qint64(v))
    {
    }
    SqlValue(bool v) : value_(qint64(v ? 1 : 0)) {}
    SqlValue(double v) : value_(v) {}
    SqlValue(const QString &v) : value_(v) {}
    SqlValue(const char *utf8) : value_(QString::fromUtf8(utf8)) {}
    SqlValue(const DateTime &v) : value_(v.microsecondsSinceEpoch()) {}
    SqlValue(const QList<QString> &texts);
    template <class E>
        requires std::is_enum_v<E>
    SqlValue(E member) : value_(qint64(member))
    {
    }
    template <class T>
    SqlValue(const std::optional<T> &v)
    {
        if (v)
            *this = SqlValue(*v);
    }

    const Value &value() const { return value_; }

private:
    Value value_;
};

using SqlParams = QList<SqlValue>;

// A prepared statement borrowed from the connection's cache; it goes back there, reset
// and with its bindings cleared, when this object is destroyed. Parameters are numbered
// from 1 and columns from 0, as in SQLite.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&) = delete;
    SqliteStatement(const SqliteStatement &) = delete;
    ~SqliteStatement();

    SqliteStatement &bind(int index, const SqlValue &value);
    // Binds params[0] to ?1, params[1] to ?2, ...
    SqliteStatement &bindAll(const SqlParams &params);

    // Moves to the next row: true when a row is ready, false when the statement is done.
    bool step();
    // Runs a statement that gives no rows (or whose rows do not matter).
    void run();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    // Strict UTF-8: a stored text that is not valid UTF-8 throws StoreError.
    QString columnText(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<QString> optionalText(int column) const;

private:
    friend class SqliteDatabase;
    SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt, QString sql);
    [[noreturn]] void fail(int rc) const;

    SqliteDatabase *db_;
    sqlite3_stmt *stmt_;
    QString sql_;
};

// One SQLite connection. Statements are cached by their SQL text; every statement
// must be destroyed before the connection.
class SqliteDatabase {
public:
    // Opens (creating when missing) the database file. Throws SqliteError.
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs fixed SQL, possibly several statements. Never pass outside values here.
    void execute(const QString &sql);
    SqliteStatement prepare(const QString &sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    bool inTransaction() const;
    const QString &path() const { return path_; }
    sqlite3 *handle() const { return db_; }

private:
    friend class SqliteStatement;
    void giveBack(const QString &sql, sqlite3_stmt *stmt);
    [[noreturn]] void fail(int rc, const QString &context) const;

    QString path_;
    sqlite3 *db_ = nullptr;
    QHash<QString, sqlite3_stmt *> cache_;
};
