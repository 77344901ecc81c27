/*
 * Wraps an SQLite connection and its prepared statements, turning result codes into exceptions.
 * Preparing a text takes its compiled statement out of the connection's cache or compiles a new
 * one, and destroying the statement object puts it back for the next use. Values are bound by type
 * and columns are read back with strict UTF-8 decoding. Each new connection also registers an SQL
 * function that looks for one text inside another. A statement object keeps a plain pointer to its
 * connection, so the connection must outlive it.
 */
#include "data/core/sqlite_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <functional>
#include <sqlite3.h>

// The list becomes one text parameter: a and b give ["a","b"]. An empty list gives [], which
// json_each expands to no rows.
SqlValue::SqlValue(const QList<QString> &texts)
    : value_(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact)))
{
}

// --- SqliteStatement ---

SqliteStatement::SqliteStatement(SqliteDatabase *db, sqlite3_stmt *stmt, QString sql)
    : db_(db), stmt_(stmt), sql_(std::move(sql))
{
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_))
{
    // Leaves the source without a statement, so its destructor does not hand the same one back a
    // second time.
    other.stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (stmt_)
        db_->giveBack(sql_, stmt_);
}

void SqliteStatement::fail(int rc) const
{
    db_->fail(rc, sql_);
}

// Binds by the type held in the value and returns the statement, so calls can be chained. An index
// the SQL does not have makes SQLite report an error, which is thrown.
SqliteStatement &SqliteStatement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                rc = sqlite3_bind_null(stmt_, index);
            } else if constexpr (std::is_same_v<T, qint64>) {
                rc = sqlite3_bind_int64(stmt_, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                rc = sqlite3_bind_double(stmt_, index, v);
            } else {
                // The UTF-8 bytes live only until the end of this branch, so SQLITE_TRANSIENT
                // makes SQLite take its own copy. A null QString is bound as empty text, not as
                // NULL.
                const QByteArray utf8 = v.toUtf8();
                rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        },
        value.value());
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqliteStatement &SqliteStatement::bindAll(const SqlParams &params)
{
    // The list counts from 0 and SQLite from 1, so params[2] goes to ?3. Parameters past the end
    // of the list keep their earlier binding, which is NULL on a statement just taken from
    // prepare().
    for (qsizetype i = 0; i < params.size(); ++i)
        bind(int(i + 1), params[i]);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail() throws, so a false result always means the statement ended normally.
    fail(rc);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

bool SqliteStatement::isNull(int column) const
{
    // SQLite defines this type only until the column is converted, so ask before reading the value
    // as another type. The optional readers below keep to that order.
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const
{
    // NULL reads as 0; optionalInt64() tells the two apart.
    return sqlite3_column_int64(stmt_, column);
}

QString SqliteStatement::columnText(int column) const
{
    // The text must be fetched before its size: this call may convert the value to UTF-8, and the
    // byte count then refers to the converted text.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!bytes || size == 0)
        return QString(); // NULL reads as the empty text here; use optionalText to tell them apart
    // Keep a leading byte-order mark: the text is returned exactly as stored.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes, size));
    // The decoder puts replacement characters where bytes are malformed and only notes the error.
    // Checking it here keeps altered text from being returned as if it had been stored that way.
    if (decoder.hasError()) {
        const char *name = sqlite3_column_name(stmt_, column);
        throw StoreError(QStringLiteral("Stored text in column %1 is not valid UTF-8")
                             .arg(QString::fromUtf8(name ? name : "?")));
    }
    return text;
}

std::optional<qint64> SqliteStatement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnInt64(column);
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return columnText(column);
}

// --- SqliteDatabase ---

namespace {

// Expects a needle of at least one byte; its caller answers the empty needle itself.
bool bytesContain(const void *haystack, size_t haystackSize, const void *needle, size_t needleSize)
{
#if defined(__GLIBC__) || defined(__APPLE__) || defined(__FreeBSD__)
    return memmem(haystack, haystackSize, needle, needleSize) != nullptr;
#else
    const auto *h = static_cast<const char *>(haystack);
    const auto *n = static_cast<const char *>(needle);
    // std::search returns the end of the haystack when there is no match.
    return std::search(h, h + haystackSize, std::boyer_moore_horspool_searcher(n, n + needleSize)) !=
           h + haystackSize;
#endif
}

// contains(haystack, needle): 1 when the needle occurs in the haystack, 0 when not, NULL
// when either is NULL; an empty needle is found everywhere. It gives the same answers as
// `instr(haystack, needle) > 0` for valid UTF-8 (a valid needle starts with a lead byte,
// which never matches inside another character), but searches the bytes with memmem
// instead of comparing at every character. Two blobs compare as bytes, like instr; any
// other value is read as text.
void containsFunction(sqlite3_context *context, int, sqlite3_value **args)
{
    // The types are read first, because asking for a value as text can convert it and change the
    // type reported.
    const int haystackType = sqlite3_value_type(args[0]);
    const int needleType = sqlite3_value_type(args[1]);
    if (haystackType == SQLITE_NULL || needleType == SQLITE_NULL)
        return; // the result stays NULL
    const void *haystack = nullptr;
    const void *needle = nullptr;
    if (haystackType == SQLITE_BLOB && needleType == SQLITE_BLOB) {
        haystack = sqlite3_value_blob(args[0]);
        needle = sqlite3_value_blob(args[1]);
    } else {
        // A column's text is already held with its terminating zero: no copy here.
        haystack = sqlite3_value_text(args[0]);
        needle = sqlite3_value_text(args[1]);
    }
    // The sizes are read after the pointers, so they count the bytes of the converted form: the
    // number 120 counts as 3 bytes.
    const size_t haystackSize = size_t(sqlite3_value_bytes(args[0]));
    const size_t needleSize = size_t(sqlite3_value_bytes(args[1]));
    // This comes before the pointer checks because an empty blob is handed over as a null pointer,
    // which must not be taken for a lack of memory.
    if (needleSize == 0) {
        sqlite3_result_int(context, 1);
        return;
    }
    if (!needle || (haystackSize > 0 && !haystack)) {
        sqlite3_result_error_nomem(context); // the conversion to text failed
        return;
    }
    // An empty haystack may have a null pointer. It is shorter than any needle that gets here, so
    // the size test keeps it out of the search.
    const bool found = haystackSize >= needleSize && bytesContain(haystack, haystackSize, needle, needleSize);
    sqlite3_result_int(context, found ? 1 : 0);
}

} // namespace

SqliteDatabase::SqliteDatabase(const QString &path) : path_(path)
{
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the detailed message. The
        // message is built before the handle is closed, and the closing happens here because the
        // destructor does not run when a constructor throws.
        const QString message = QStringLiteral("Cannot open the database %1: %2")
                                    .arg(path, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(message, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Takes exactly two arguments. The deterministic flag holds because the answer depends on
    // nothing but them.
    const int registered = sqlite3_create_function_v2(db_, "contains", 2,
                                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                      containsFunction, nullptr, nullptr, nullptr);
    if (registered != SQLITE_OK) {
        const QString message = QStringLiteral("Cannot register the contains function on %1: %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(message, registered);
    }
}

SqliteDatabase::~SqliteDatabase()
{
    // Cached statements are finalized first; otherwise sqlite3_close_v2 would keep the connection
    // alive until the last of them was gone.
    for (sqlite3_stmt *stmt : std::as_const(cache_))
        sqlite3_finalize(stmt);
    cache_.clear();
    sqlite3_close_v2(db_);
}

void SqliteDatabase::fail(int rc, const QString &context) const
{
    // Message and code describe the latest call on the connection, so fail() has to run before any
    // other SQLite call on it. The passed rc serves only when the connection reports no error
    // code.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    throw SqliteError(context.isEmpty() ? message : QStringLiteral("%1 (in: %2)").arg(message, context),
                      sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : rc);
}

void SqliteDatabase::execute(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    char *error = nullptr;
    // Runs the statements one after another and stops at the first error. Without a surrounding
    // transaction, those already run stay in effect.
    const int rc = sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The text belongs to SQLite's allocator: it is copied into the QString before
        // sqlite3_free releases it.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(QStringLiteral("%1 (in: %2)").arg(message, sql), sqlite3_extended_errcode(db_));
    }
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    // take() removes the entry, so a statement has one borrower at a time and a nested query of
    // the same text compiles its own. The key is the exact text; different spacing makes another
    // entry.
    if (sqlite3_stmt *cached = cache_.take(sql))
        return SqliteStatement(this, cached, sql);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    // Text holding only spaces or comments compiles without error but yields no statement.
    if (!stmt)
        throw StoreError(QStringLiteral("Empty SQL statement"));
    return SqliteStatement(this, stmt, sql);
}

void SqliteDatabase::giveBack(const QString &sql, sqlite3_stmt *stmt)
{
    // Ends the statement's run, so an unfinished read does not stay open while it lies in the
    // cache. The returned code only repeats a failure that step() has already thrown. Resetting
    // keeps the bindings, hence the separate call to clear them.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A statement borrowed twice at once (a nested query of the same text) has a twin in
    // the cache already; the second one is simply dropped.
    if (cache_.contains(sql))
        sqlite3_finalize(stmt);
    else
        cache_.insert(sql, stmt);
}

qint64 SqliteDatabase::changes() const
{
    return sqlite3_changes64(db_);
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off between BEGIN and the end of the transaction. Asking the connection also
    // shows when SQLite has rolled back on its own after an error.
    return sqlite3_get_autocommit(db_) == 0;
}
