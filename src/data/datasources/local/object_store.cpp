/*
 * Opens the application's SQLite store, checks and sets up its file, and guards its transactions.
 * A name is first claimed within the process, then the database is opened, the collections and the
 * page journal are built on it, and configure() makes the file ready. The store remembers which
 * kind of transaction is running: beginning one is refused while another is open, and writes can
 * be checked against it. The page journal is told about each commit and rollback, and is folded
 * into the pages when the store is destroyed.
 */
#include "data/datasources/local/object_store.h"

#include "core/utils/helper.h"
#include "core/utils/logger.h"
#include "data/models/notebook_model_record.h"
#include "data/models/page_model_record.h"
#include "data/models/page_version_model_record.h"
#include "data/models/story_model_record.h"
#include "data/models/sync_log_model_record.h"
#include "data/models/user_model_record.h"

#include <QDir>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <sqlite3.h>

namespace {

// Guards openNames(); take this lock before touching the set. Both are function-local statics,
// created on first use, so they do not depend on the order in which global objects are set up.
QMutex &openNamesMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString> &openNames()
{
    static QSet<QString> names;
    return names;
}

bool isDamage(int code)
{
    // The low byte of an extended code is its primary code: 267 (0x10B) gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

} // namespace

// --- NameClaim ---

ObjectStore::NameClaim::NameClaim(const QString &name) : name_(name)
{
    // The test and the insertion share one lock, so two threads cannot both claim a name. A
    // refused claim leaves the set alone, and its destructor never runs, so the first holder keeps
    // the name. The claim covers the name only: the same name in another directory is refused too.
    QMutexLocker lock(&openNamesMutex());
    if (openNames().contains(name))
        throw StoreError(QStringLiteral("The store \"%1\" is already open in this process").arg(name));
    openNames().insert(name);
}

ObjectStore::NameClaim::~NameClaim()
{
    QMutexLocker lock(&openNamesMutex());
    openNames().remove(name_);
}

// --- Transaction ---

ObjectStore::Transaction::Transaction(ObjectStore &store, TransactionKind kind) : store_(store)
{
    if (store.transaction_ != TransactionKind::none)
        throw StoreError(QStringLiteral("A transaction cannot begin inside another transaction"));
    // IMMEDIATE takes the write lock now, so a wait for another writer happens here and not
    // halfway through the changes. DEFERRED takes no lock until the first read. The kind is
    // recorded only after BEGIN succeeded, so a failed BEGIN leaves the store without a
    // transaction.
    store.db_->execute(kind == TransactionKind::write ? QStringLiteral("BEGIN IMMEDIATE")
                                                      : QStringLiteral("BEGIN DEFERRED"));
    store.transaction_ = kind;
}

void ObjectStore::Transaction::commit()
{
    // Whatever COMMIT answers, the transaction is over: a failed COMMIT is rolled back
    // by the destructor.
    store_.db_->execute(QStringLiteral("COMMIT"));
    open_ = false;
    // Cleared before the journal is told, so code run from committed() finds no transaction open.
    store_.transaction_ = TransactionKind::none;
    store_.pageJournal_->committed();
}

ObjectStore::Transaction::~Transaction()
{
    if (!open_)
        return;
    store_.transaction_ = TransactionKind::none;
    // SQLite may have ended the transaction itself after a serious error, and a ROLLBACK would
    // then fail. Exceptions are caught because one leaving a destructor ends the program.
    if (store_.db_->inTransaction()) {
        try {
            store_.db_->execute(QStringLiteral("ROLLBACK"));
        } catch (const StoreError &) {
            // SQLite has already rolled back when ROLLBACK itself fails.
        }
    }
    // The journal hears of the rollback whether it was done here or by SQLite.
    store_.pageJournal_->rolledBack();
}

// --- ObjectStore ---

QString ObjectStore::defaultDirectory()
{
    return Helper::dataPath() + QDir::separator() + QStringLiteral("database");
}

std::shared_ptr<ObjectStore> ObjectStore::open(const QString &directory, const QString &name)
{
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(directory))
        throw StoreError(QStringLiteral("Cannot create the store directory %1").arg(directory));
    const QString filePath = QDir(directory).filePath(name + QStringLiteral(".sqlite"));
    return std::shared_ptr<ObjectStore>(new ObjectStore(name, filePath));
}

// If the body throws, for instance in configure(), the members are destroyed, claim_ among them,
// and the name is free again. The destructor of the store does not run in that case, so nothing is
// folded.
ObjectStore::ObjectStore(const QString &name, const QString &filePath)
    : claim_(name), name_(name), db_(std::make_unique<SqliteDatabase>(filePath))
{
    users_ = std::make_unique<ObjectCollection<User>>(*this, UserModel::recordCodec());
    notebooks_ = std::make_unique<ObjectCollection<Notebook>>(*this, NotebookModel::recordCodec());
    stories_ = std::make_unique<ObjectCollection<Story>>(*this, StoryModel::recordCodec());
    pages_ = std::make_unique<ObjectCollection<Page>>(*this, PageModel::recordCodec());
    syncLogs_ = std::make_unique<ObjectCollection<SyncLog>>(*this, SyncLogModel::recordCodec());
    pageVersions_ = std::make_unique<ObjectCollection<PageVersion>>(*this, PageVersionModel::recordCodec());
    // The journal works on the pages table, so the pages collection must exist first. The table
    // gets a plain pointer to the journal, while pageJournal_ keeps the ownership.
    pageJournal_ = std::make_unique<PageContentJournal>(*this, pages_->table());
    pages_->table().setOverlay(pageJournal_.get());
    configure();
}

ObjectStore::~ObjectStore()
{
    // The members are still alive while this body runs, so the journal can reach the database and
    // the pages.
    try {
        pageJournal_->foldPending();
    } catch (...) {
        // The journal stays in the file and is folded at the next open.
        Logger::error(QStringLiteral("Writing the page journal into its pages failed"), std::current_exception());
    }
}

const QString &ObjectStore::filePath() const
{
    return db_->path();
}

// Checks the file before changing it: version first, then integrity, then the connection settings,
// and last the tables and the journal.
void ObjectStore::configure()
{
    SqliteDatabase &db = *db_;
    // SQLite reports 0 for a file that never had a version set, so a new file counts as older than
    // the schema and is stamped at the end.
    int version = 0;
    try {
        // The first read of the file: a file that is no database fails here.
        SqliteStatement statement = db.prepare(QStringLiteral("PRAGMA user_version"));
        if (statement.step())
            version = int(statement.columnInt64(0));
    } catch (const SqliteError &e) {
        // Only damage gets its own message; other errors, such as a locked file, pass on
        // unchanged.
        if (isDamage(e.code()))
            throw StoreError(QStringLiteral("The store file %1 is damaged: %2").arg(db.path(), e.message()));
        throw;
    }
    // This comes before the switch to WAL and before the tables are touched, so a file from a
    // newer version is refused before those changes.
    if (version > schemaVersion) {
        throw StoreError(QStringLiteral("The store file %1 was written by a newer version of Velumark "
                                        "(store version %2; this version reads up to %3). "
                                        "Update Velumark to open it.")
                             .arg(db.path())
                             .arg(version)
                             .arg(schemaVersion));
    }

    QStringList problems;
    try {
        SqliteStatement check = db.prepare(QStringLiteral("PRAGMA quick_check"));
        while (check.step())
            problems << check.columnText(0);
    } catch (const SqliteError &e) {
        if (!isDamage(e.code()))
            throw;
        problems = {e.message()};
    }
    // An intact file gives exactly one row, "ok". A check that gives no rows at all is refused as
    // well.
    if (problems != QStringList{QStringLiteral("ok")}) {
        throw StoreError(QStringLiteral("The store file %1 is damaged: %2")
                             .arg(db.path(), problems.mid(0, 5).join(QStringLiteral("; "))));
    }

    // Relaxed durability: in WAL mode with synchronous=NORMAL a commit survives the
    // program's crash, but may be lost when the machine loses power.
    {
        SqliteStatement journal = db.prepare(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!journal.step() || journal.columnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw StoreError(QStringLiteral("The store file %1 cannot use write-ahead logging").arg(db.path()));
    }
    db.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db.execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // Page lists are sorted in memory and read from a 16 MiB page cache rather than
    // through a temporary file and one system call per database page.
    db.execute(QStringLiteral("PRAGMA cache_size=-16384"));
    db.execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // Searches scan every page's text: reading the file through a memory map rather than
    // one read call per database page makes a scan of 10,000 pages several times faster.
    db.execute(QStringLiteral("PRAGMA mmap_size=268435456"));
    // Waits up to 5 seconds for a lock held by another connection before reporting the database as
    // busy.
    sqlite3_busy_timeout(db.handle(), 5000);
    {
        SqliteStatement pageSize = db.prepare(QStringLiteral("PRAGMA page_size"));
        const qint64 bytes = pageSize.step() ? pageSize.columnInt64(0) : 4096;
        // The limit is set in pages, so the byte limit is divided by the page size: 1 GiB would be
        // 262144 pages of 4096 bytes. The floor of 512, SQLite's smallest page size, also rules
        // out a division by zero.
        db.execute(QStringLiteral("PRAGMA max_page_count=%1").arg(sizeLimitBytes / qMax<qint64>(bytes, 512)));
    }

    // Tables, replayed journal and version number belong to one write transaction, so a failure
    // leaves the file with its old version and the next open tries again. The tables come first so
    // that the replay finds them in place.
    writeTxn([&] {
        for (const ObjectStoreTable *table : {&users_->table(), &notebooks_->table(), &stories_->table(),
                                              &pages_->table(), &syncLogs_->table(), &pageVersions_->table()})
            table->ensureTable();
        pageJournal_->ensureTable();
        pageJournal_->replay();
        if (version < schemaVersion)
            db.execute(QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion));
    });
}

void ObjectStore::requireWriteTxn() const
{
    // A read transaction is refused just like none at all.
    if (transaction_ != TransactionKind::write)
        throw StoreError(QStringLiteral("A put or delete outside a write transaction is refused"));
}
