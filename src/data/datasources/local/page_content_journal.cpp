/*
 * Keeps the current text of edited pages in memory and records each save either as a spliced range
 * in the journal table or as a rewrite of the page's record. A page must be opened before it is
 * saved: open loads its row, save compares the new text with that copy, and fold writes the copy
 * back and removes the records it covers. Changes to the open journals push a step onto a shared
 * undo list, which committed discards and rolledBack runs backwards. Reads are patched through
 * apply, while queries on journaled columns force a fold first.
 */
#include "data/datasources/local/page_content_journal.h"

#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "data/datasources/local/object_store.h"
#include "data/models/page_model_record.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <utility>

namespace {

// What a record costs beside its texts: the row's numbers, id and the table's overhead.
constexpr qint64 recordOverheadBytes = 96;

// Estimates what one record adds to the journal's byte bound, counting two bytes per UTF-16 unit:
// 10 inserted characters with a 5-character title give 96 + 15 * 2 = 126. Removed text costs
// nothing, since a record stores only its length.
qint64 bytesOf(const TextSplice &edit, const QString &title)
{
    return recordOverheadBytes + (edit.inserted.size() + title.size()) * qint64(sizeof(QChar));
}

} // namespace

// Property positions are looked up once here, so they hold only while the schema keeps its order.
// The store and the table are held by reference and must outlive the journal.
PageContentJournal::PageContentJournal(ObjectStore &store, const ObjectStoreTable &pages)
    : store_(store), pages_(pages), idPosition_(pages.schema().idPosition()),
      contentPosition_(pages.schema().positionOf(QStringLiteral("content"))),
      titlePosition_(pages.schema().positionOf(QStringLiteral("title"))),
      updatedPosition_(pages.schema().positionOf(QStringLiteral("updated"))),
      syncStatusPosition_(pages.schema().positionOf(QStringLiteral("syncStatus")))
{
}

// Can run at each open, as both statements do nothing when their object exists. The "length"
// column holds the text's size after the edit, which replay uses to check that a record belongs to
// the text it is applied to.
void PageContentJournal::ensureTable() const
{
    // seq orders a page's records: a new row's key is the greatest key plus one.
    store_.database().execute(QStringLiteral(R"(
        CREATE TABLE IF NOT EXISTS "PageContentJournal" (
            seq INTEGER PRIMARY KEY,
            "pageId" TEXT NOT NULL,
            "start" INTEGER NOT NULL,
            "removed" INTEGER NOT NULL,
            "inserted" TEXT NOT NULL,
            "length" INTEGER NOT NULL,
            "title" TEXT NOT NULL,
            "updated" INTEGER NOT NULL,
            "syncStatus" INTEGER NOT NULL) STRICT;
        CREATE INDEX IF NOT EXISTS "PageContentJournal_pageId" ON "PageContentJournal"("pageId");)"));
}

// Rebuilds each journaled page in memory from its records in seq order and writes it once at the
// end, so a page with 200 records costs one put.
void PageContentJournal::replay()
{
    store_.requireWriteTxn();
    QHash<QString, StoredRow> pages;
    QStringList order;
    QSet<QString> skipped;
    {
        // The block ends the life of this statement before the pages are written and the table is
        // emptied.
        SqliteStatement records = store_.database().prepare(QStringLiteral(
            R"(SELECT "pageId", "start", "removed", "inserted", "length", "title", "updated", "syncStatus"
               FROM "PageContentJournal" ORDER BY seq)"));
        while (records.step()) {
            const QString pageId = records.columnText(0);
            if (skipped.contains(pageId))
                continue;
            auto page = pages.find(pageId);
            if (page == pages.end()) {
                std::optional<StoredRow> row = pages_.getById(pageId);
                if (!row) {
                    skipped.insert(pageId); // deleted pages drop their journal; nothing to apply to
                    continue;
                }
                page = pages.insert(pageId, std::move(*row));
                order.append(pageId);
            }
            StoredRow &row = *page;
            // A row with no stored text starts from an empty one, so its first splice has
            // something to apply to.
            if (!std::holds_alternative<QString>(row[contentPosition_]))
                row[contentPosition_] = QString();
            QString &text = std::get<QString>(row[contentPosition_]);
            TextSplice edit;
            edit.start = records.columnInt64(1);
            edit.removed = records.columnInt64(2);
            edit.inserted = records.columnText(3);
            const qint64 length = records.columnInt64(4);
            // With a text of 10 characters, a record that removes 3 and inserts 5 must carry
            // length 12; another number means that it was made against a different text.
            if (!edit.fits(text.size()) || text.size() - edit.removed + edit.inserted.size() != length) {
                // Records build on each other: the ones after a record that does not fit
                // cannot be placed either. What fitted is kept.
                Logger::error(QStringLiteral("A saved edit of page %1 does not fit its text; the later edits "
                                             "of the page are dropped")
                                  .arg(pageId));
                skipped.insert(pageId);
                continue;
            }
            edit.applyTo(text);
            row[titlePosition_] = records.columnText(5);
            row[updatedPosition_] = DateTime::fromMicrosecondsSinceEpoch(records.columnInt64(6), true);
            row[syncStatusPosition_] = records.columnInt64(7);
        }
    }
    // Pages whose later records were dropped are in this list too, so the edits that did fit are
    // saved.
    for (const QString &pageId : std::as_const(order))
        pages_.put(pages.value(pageId));
    // Empties the whole table, records of missing pages and dropped edits included, so new
    // journals start from the stored pages alone.
    store_.database().execute(QStringLiteral(R"(DELETE FROM "PageContentJournal")"));
}

std::optional<PageContentJournal::Head> PageContentJournal::open(const QString &pageId)
{
    store_.requireWriteTxn();
    if (const auto found = open_.constFind(pageId); found != open_.cend())
        return headOf(found->row);
    std::optional<StoredRow> row = pages_.getById(pageId);
    if (!row)
        return std::nullopt;
    const Head head = headOf(*row);
    open_.insert(pageId, Journal{std::move(*row)});
    // Being pushed before the steps of later saves, this one runs after them on rollback, once
    // they have restored the row.
    undo_.push_back([this, pageId] { open_.remove(pageId); });
    return head;
}

// Works out the smallest needed write from the journal's own copy, then takes one of two ways:
// insert a record and update the copy, or update the copy and fold it.
void PageContentJournal::save(const QString &pageId, const QString &content, const Fields &fields, Write write)
{
    store_.requireWriteTxn();
    const auto found = open_.find(pageId);
    if (found == open_.end())
        throw StoreError(QStringLiteral("No journal is open for page %1").arg(pageId));
    Journal &journal = *found;
    TextSplice edit = TextSplice::between(textOf(journal), content);
    // Memory holds what a read of the store would give.
    edit.inserted = storedFormOf(edit.inserted);
    const QString title = storedFormOf(fields.title);
    const DateTime updated = fields.updated.toUtc();
    const qint64 bytes = bytesOf(edit, title);
    // Both bounds are inclusive: with the default limits the 256th record is still appended and
    // the next save folds. An edit larger than the byte bound goes straight to the page's record,
    // even with an empty journal.
    const bool foldNow = write == Write::record || journal.records + 1 > limits_.records ||
                         journal.bytes + bytes > limits_.bytes;
    if (foldNow) {
        // The counts are passed on unchanged because no record is inserted on this way; fold reads
        // them to decide whether there are records to delete.
        change(pageId, journal, edit, title, updated, fields.syncStatus, journal.records, journal.bytes);
        fold(pageId, journal);
        return;
    }
    // Must be computed before change runs, while the copy still has its old size.
    const qsizetype length = textOf(journal).size() - edit.removed + edit.inserted.size();
    {
        SqliteStatement insert = store_.database().prepare(QStringLiteral(
            R"(INSERT INTO "PageContentJournal"
               ("pageId", "start", "removed", "inserted", "length", "title", "updated", "syncStatus")
               VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))"));
        // A save that leaves the text alone also adds a record, as the title, time and sync status
        // travel in it.
        insert.bindAll({pageId, edit.start, edit.removed, edit.inserted, length, title, updated, fields.syncStatus});
        insert.run();
    }
    // Memory changes only after the insert succeeded, so a failed insert leaves the copy and its
    // counts as they were.
    change(pageId, journal, edit, title, updated, fields.syncStatus, journal.records + 1, journal.bytes + bytes);
}

void PageContentJournal::closeAllExcept(const QString &pageId)
{
    store_.requireWriteTxn();
    // The keys are copied because the loop erases from the hash.
    const QList<QString> others = open_.keys();
    for (const QString &other : others) {
        if (other == pageId)
            continue;
        auto found = open_.find(other);
        if (found->records > 0)
            fold(other, *found);
        // On rollback this step puts the journal back first, and the step pushed by fold then
        // finds it and restores its counts. The opposite order would lose them.
        undo_.push_back([this, other, journal = std::move(*found)]() mutable { open_.insert(other, std::move(journal)); });
        open_.erase(found);
    }
}

// Uses the caller's write transaction if there is one and starts its own outside any transaction.
// Inside a read transaction it throws, but only when there is something to fold.
void PageContentJournal::foldPending()
{
    if (!hasPendingRecords())
        return;
    if (store_.inWriteTxn())
        foldAll();
    else if (!store_.inTransaction())
        store_.writeTxn([this] { foldAll(); });
    else
        throw StoreError(QStringLiteral("A page journal cannot be folded inside a read transaction"));
}

bool PageContentJournal::hasPendingRecords() const
{
    for (const Journal &journal : open_)
        if (journal.records > 0)
            return true;
    return false;
}

int PageContentJournal::records(const QString &pageId) const
{
    const auto found = open_.constFind(pageId);
    return found == open_.cend() ? 0 : found->records;
}

void PageContentJournal::committed()
{
    undo_.clear();
}

// Steps run newest first, because each one restores the state just before its own change and
// relies on later changes being gone.
void PageContentJournal::rolledBack()
{
    while (!undo_.empty()) {
        const std::function<void()> step = std::move(undo_.back());
        // The step leaves the list before it runs, so it cannot run twice.
        undo_.pop_back();
        step();
    }
}

void PageContentJournal::beforeQuery(const QString &clause)
{
    // The cheap test comes first, so clauses are examined only while records are waiting.
    if (hasPendingRecords() && readsJournaledColumns(clause))
        foldPending();
}

// Replaces the whole row, not just the journaled columns. A row too short to have an id, or
// without a text id, passes through as read.
void PageContentJournal::apply(StoredRow &row) const
{
    if (open_.isEmpty() || idPosition_ >= row.size())
        return;
    const auto *id = std::get_if<QString>(&row[idPosition_]);
    if (!id)
        return;
    const auto found = open_.constFind(*id);
    // With no records the row read is the journal's copy already; handing out the stored
    // one keeps the copy unshared, so the next edit changes it in place.
    if (found != open_.cend() && found->records > 0)
        row = found->row;
}

void PageContentJournal::superseded(const QString &id)
{
    // The put made by fold arrives here as well; erasing the journal then would destroy the entry
    // that fold is still working on.
    if (id == folding_)
        return;
    const auto found = open_.find(id);
    if (found == open_.end())
        return;
    if (found->records > 0)
        deleteRecords(id);
    // The journal is kept with its counts, because a rollback also brings its deleted records
    // back.
    undo_.push_back([this, id, journal = std::move(*found)]() mutable { open_.insert(id, std::move(journal)); });
    open_.erase(found);
}

QString &PageContentJournal::textOf(Journal &journal)
{
    // A record written before the property existed holds no text; it reads as "".
    StoredValue &value = journal.row[contentPosition_];
    if (!std::holds_alternative<QString>(value))
        value = QString();
    return std::get<QString>(value);
}

PageContentJournal::Head PageContentJournal::headOf(const StoredRow &row) const
{
    // The codec's read rules (absent values, a sync status byte with no member).
    const Page page = PageModel::deserialize(row);
    return Head{page.status, page.syncStatus};
}

// Registers the undo step before touching the copy, and keeps only the replaced piece, not the
// whole text. If "cat" at position 4 becomes "horse", the step replaces 5 characters at 4 with
// "cat".
void PageContentJournal::change(const QString &pageId, Journal &journal, const TextSplice &edit,
                                const QString &title, const DateTime &updatedUtc, SyncItemStatus syncStatus,
                                int records, qint64 bytes)
{
    QString &text = textOf(journal);
    if (!edit.fits(text.size()))
        throw StoreError(QStringLiteral("An edit does not fit the text of page %1").arg(pageId));
    StoredRow &row = journal.row;
    undo_.push_back([this, pageId, start = edit.start, insertedLength = edit.inserted.size(),
                     removedText = text.mid(edit.start, edit.removed), title = row[titlePosition_],
                     updated = row[updatedPosition_], syncStatus = row[syncStatusPosition_],
                     records = journal.records, bytes = journal.bytes] {
        // The journal is looked up again by id, since a reference taken now could be stale after
        // other journals are inserted or erased.
        const auto found = open_.find(pageId);
        if (found == open_.end())
            return;
        textOf(*found).replace(start, insertedLength, removedText);
        found->row[titlePosition_] = title;
        found->row[updatedPosition_] = updated;
        found->row[syncStatusPosition_] = syncStatus;
        found->records = records;
        found->bytes = bytes;
    });
    if (!edit.isEmpty())
        edit.applyTo(text);
    row[titlePosition_] = title;
    row[updatedPosition_] = updatedUtc;
    // The stored row has no enum alternative, so the status is kept as an integer, the same form
    // replay gives it.
    row[syncStatusPosition_] = qint64(syncStatus);
    journal.records = records;
    journal.bytes = bytes;
}

// Writes the copy to the page's record and drops the records it contains. The row itself does not
// change, so undoing a fold in memory needs only the two counts.
void PageContentJournal::fold(const QString &pageId, Journal &journal)
{
    struct Folding {
        QString &id;
        // Clears the mark even when the put throws; a mark left behind would make a later put of
        // this page leave its journal in place.
        ~Folding() { id.clear(); }
    } folding{folding_};
    folding_ = pageId;
    pages_.put(journal.row);
    if (journal.records > 0)
        deleteRecords(pageId);
    undo_.push_back([this, pageId, records = journal.records, bytes = journal.bytes] {
        const auto found = open_.find(pageId);
        if (found == open_.end())
            return;
        found->records = records;
        found->bytes = bytes;
    });
    journal.records = 0;
    journal.bytes = 0;
}

void PageContentJournal::deleteRecords(const QString &pageId) const
{
    SqliteStatement remove =
        store_.database().prepare(QStringLiteral(R"(DELETE FROM "PageContentJournal" WHERE "pageId" = ?1)"));
    remove.bind(1, pageId);
    remove.run();
}

void PageContentJournal::foldAll()
{
    // Iterating is possible because fold neither adds nor removes entries of the hash.
    for (auto journal = open_.begin(); journal != open_.end(); ++journal)
        if (journal->records > 0)
            fold(journal.key(), *journal);
}

// Answers are cached by the clause's exact text. Whole words count, so "Title" in quotes matches
// while subtitle does not.
bool PageContentJournal::readsJournaledColumns(const QString &clause) const
{
    const auto known = clauseReadsJournal_.constFind(clause);
    if (known != clauseReadsJournal_.cend())
        return *known;
    // Column names may be quoted or not, in any case; a mention in any position counts.
    static const QRegularExpression journaled(QStringLiteral(R"(\b(content|title|updated|syncStatus)\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const bool reads = journaled.match(clause).hasMatch();
    clauseReadsJournal_.insert(clause, reads);
    return reads;
}
