#pragma once

#include "data/core/sqlite_database.h"
#include "data/datasources/local/object_store_collection.h"
#include "data/datasources/local/page_content_journal.h"
#include "domain/entities/page_version.h"
#include "domain/entities/sync_log.h"
#include "domain/entities/user.h"
#include "domain/entities/writing_item.h"

#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

// The local database: the collections "User", "Notebook", "Story", "Page", "SyncLog" and
// "PageVersion" in one SQLite file, opened once per process and kept open, and beside them
// the journal of page texts (PageContentJournal), which every read of "Page" sees applied.
//
// Every put and delete runs inside writeTxn; the writes of one transaction are committed
// together, or none of them when the body throws (the error goes on to the caller).
// Store work is synchronous: a transaction body never awaits anything.
//
//   store.writeTxn([&] { store.pages().put(page); store.pageVersions().put(version); });
//   const auto pages = store.pages().findAll(R"(WHERE "story" = ?1 ORDER BY "order")", {storyId});
class ObjectStore {
public:
    // The layout this build writes; a file of a higher version is refused.
    // 2: the page content journal.
    static constexpr int schemaVersion = 2;
    static constexpr qint64 sizeLimitBytes = 1024LL * 1024 * 1024;

    // <data>/database
    static QString defaultDirectory();
    // Opens the store `name` in `directory`, creating the directory and its parents when
    // missing, and folds the page journals an earlier process left into their pages.
    // Throws StoreError when the directory cannot be made, when a store of that
    // name is open in this process already, when the file was written by a newer version
    // or when it is damaged.
    static std::shared_ptr<ObjectStore> open(const QString &directory,
                                             const QString &name = QStringLiteral("Velumark"));
    // Folds the open page journals into their pages.
    ~ObjectStore();
    ObjectStore(const ObjectStore &) = delete;
    ObjectStore &operator=(const ObjectStore &) = delete;

    const ObjectCollection<User> &users() const { return *users_; }
    const ObjectCollection<Notebook> &notebooks() const { return *notebooks_; }
    const ObjectCollection<Story> &stories() const { return *stories_; }
    const ObjectCollection<Page> &pages() const { return *pages_; }
    const ObjectCollection<SyncLog> &syncLogs() const { return *syncLogs_; }
    const ObjectCollection<PageVersion> &pageVersions() const { return *pageVersions_; }
    PageContentJournal &pageJournal() const { return *pageJournal_; }

    // Runs body in a write transaction and gives its result. A write transaction cannot
    // begin inside another transaction.
    template <class F>
    auto writeTxn(F &&body) -> std::invoke_result_t<F &>
    {
        return runInTransaction(TransactionKind::write, body);
    }
    // Runs body in a read transaction, so that its reads see one committed state. Inside a
    // write transaction the body simply runs in it and sees its writes. Page journals are
    // folded first: a read transaction cannot write them into their pages when a query
    // needs that.
    template <class F>
    auto readTxn(F &&body) -> std::invoke_result_t<F &>
    {
        if (transaction_ != TransactionKind::none)
            return std::invoke(body);
        pageJournal_->foldPending();
        return runInTransaction(TransactionKind::read, body);
    }

    bool inWriteTxn() const { return transaction_ == TransactionKind::write; }
    bool inTransaction() const { return transaction_ != TransactionKind::none; }
    // Throws StoreError outside a write transaction.
    void requireWriteTxn() const;

    const QString &name() const { return name_; }
    const QString &filePath() const;
    // For queries the collections do not cover (aggregates, joins). Writes go through the
    // collections, so that every stored row comes from a record codec.
    SqliteDatabase &database() const { return *db_; }

private:
    enum class TransactionKind { none, read, write };
    class Transaction {
    public:
        Transaction(ObjectStore &store, TransactionKind kind);
        ~Transaction();
        void commit();

    private:
        ObjectStore &store_;
        bool open_ = true;
    };
    // Holds the instance name for this process while the store lives.
    class NameClaim {
    public:
        explicit NameClaim(const QString &name);
        ~NameClaim();

    private:
        QString name_;
    };

    ObjectStore(const QString &name, const QString &filePath);
    void configure();

    // Commits when body returns; a throwing body rolls the transaction back.
    template <class F>
    auto runInTransaction(TransactionKind kind, F &body) -> std::invoke_result_t<F &>
    {
        Transaction txn(*this, kind);
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            std::invoke(body);
            txn.commit();
        } else {
            auto result = std::invoke(body);
            txn.commit();
            return result;
        }
    }

    NameClaim claim_;
    QString name_;
    std::unique_ptr<SqliteDatabase> db_;
    TransactionKind transaction_ = TransactionKind::none;
    std::unique_ptr<ObjectCollection<User>> users_;
    std::unique_ptr<ObjectCollection<Notebook>> notebooks_;
    std::unique_ptr<ObjectCollection<Story>> stories_;
    std::unique_ptr<ObjectCollection<Page>> pages_;
    std::unique_ptr<ObjectCollection<SyncLog>> syncLogs_;
    std::unique_ptr<ObjectCollection<PageVersion>> pageVersions_;
    std::unique_ptr<PageContentJournal> pageJournal_;
};
