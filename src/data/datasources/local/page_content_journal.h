#pragma once

#include "core/utils/date_time.h"
#include "data/core/text_splice.h"
#include "data/datasources/local/object_store_collection.h"
#include "domain/core/enums.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class ObjectStore;

// Saves of a page's text that cost in proportion to the edit. Rewriting a long page's
// record on every save writes the whole text to the database; instead each save appends
// the changed range and the small fields it changes (title, update time, sync status) to
// the table "PageContentJournal", and the page's record is rewritten from the journal
// ("folded") only now and then:
// - when another page is saved (closeAllExcept) or the store closes;
// - when the journal would pass its bound of records or bytes;
// - before a query whose conditions or order read a journaled column (content, title,
//   updated, syncStatus: search, the lists a push reads, the recent pages), before any
//   read transaction, and when a caller asks (exports, version snapshots);
// - at open, for a journal left by a process that was killed.
// Every other read of a page sees the journal applied: the journal keeps the page as it
// makes it (its own copy of the text, never the caller's buffer) and hands that out. A put
// or delete of the page's record supersedes the journal (drops it in the same
// transaction): the record put was read through the journal, or is meant to replace the
// page, as a pull does.
//
// The in-memory copy follows the transactions: what a transaction changed is undone when
// it rolls back, so memory always matches what is committed.
class PageContentJournal final : public RowOverlay {
public:
    struct Limits {
        int records = 256;
        qint64 bytes = 256 * 1024;
    };
    // The stored fields a save's rules look at.
    struct Head {
        int status = 0;
        SyncItemStatus syncStatus = SyncItemStatus::created;
    };
    // What a save changes beside the text.
    struct Fields {
        QString title;
        DateTime updated;
        SyncItemStatus syncStatus = SyncItemStatus::created;
    };
    enum class Write { journal, record };

    PageContentJournal(ObjectStore &store, const ObjectStoreTable &pages);

    // Creates the table when missing (a store of an earlier version has none).
    void ensureTable() const;
    // At open, inside its write transaction: folds every stored journal into its page.
    void replay();

    // Inside a write transaction: the page's journal, opened from its stored record when
    // none is open. None when the page is not stored.
    std::optional<Head> open(const QString &pageId);
    // Inside a write transaction, on an open journal: the page's text becomes `content`
    // and its fields `fields`. Only the changed range is written, unless `write` asks for
    // the record or the journal would pass its bound; then the record is rewritten.
    void save(const QString &pageId, const QString &content, const Fields &fields, Write write = Write::journal);
    // Inside a write transaction: folds and closes every journal but this page's.
    void closeAllExcept(const QString &pageId);
    // Folds every journal that holds records into its page, in the current write
    // transaction or in one of its own; the journals stay open.
    void foldPending();
    bool hasPendingRecords() const;
    // The number of journal records of the page (0 when none is open).
    int records(const QString &pageId) const;

    void setLimits(Limits limits) { limits_ = limits; }
    const Limits &limits() const { return limits_; }

    // Called by the store when a write transaction ends.
    void committed();
    void rolledBack();

    void beforeQuery(const QString &clause) override;
    void apply(StoredRow &row) const override;
    void superseded(const QString &id) override;

private:
    struct Journal {
        // The page's record as the journal makes it.
        StoredRow row;
        int records = 0;
        qint64 bytes = 0;
    };

    QString &textOf(Journal &journal);
    Head headOf(const StoredRow &row) const;
    // Changes the copy in memory and keeps the way back.
    void change(const QString &pageId, Journal &journal, const TextSplice &edit, const QString &title,
                const DateTime &updatedUtc, SyncItemStatus syncStatus, int records, qint64 bytes);
    void fold(const QString &pageId, Journal &journal);
    void deleteRecords(const QString &pageId) const;
    void foldAll();
    bool readsJournaledColumns(const QString &clause) const;

    ObjectStore &store_;
    const ObjectStoreTable &pages_;
    const int idPosition_;
    const int contentPosition_;
    const int titlePosition_;
    const int updatedPosition_;
    const int syncStatusPosition_;
    Limits limits_;
    QHash<QString, Journal> open_;
    // The way back from the changes of the current write transaction, newest last.
    std::vector<std::function<void()>> undo_;
    // The page whose record is being rewritten from its journal: that put supersedes nothing.
    QString folding_;
    mutable QHash<QString, bool> clauseReadsJournal_;
};
