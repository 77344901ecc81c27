#pragma once

#include "data/core/json_reader.h"
#include "data/datasources/local/object_store_data_source.h"
#include "domain/core/data_response.h"

#include <QJsonArray>
#include <QSet>

// Store steps that the notebook, story and page repositories share: reading one item,
// the lists synchronisation reads and pushes, deletion the way synchronisation expects
// it, and the selections the exports read.
namespace WritingItemStore {

// The stored item; success with no data when there is none.
template <class Item>
DataResponse<Item> get(const ObjectCollection<Item> &collection, const QString &id)
{
    std::optional<Item> stored = collection.getById(id);
    if (!stored)
        return DataResponse<Item>::ok();
    return DataResponse<Item>::ok(std::move(*stored));
}

// The items of a JSON list as fromJson reads them; an element that is no object, or that
// fromJson cannot read, throws FormatError naming it as kind[index] ("Page[3]").
template <class Item>
QList<Item> listFromJson(const QJsonArray &items, Item (*fromJson)(const QJsonObject &), const QString &kind)
{
    QList<Item> list;
    list.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        list.append(fromJson(JsonReader::toObject(items[i], QStringLiteral("%1[%2]").arg(kind).arg(i))));
    return list;
}

// The user's items with this sync status: what a push sends as created or updated.
// `leftOut` names local properties that are never sent.
template <class Item>
DataResponse<QList<Item>> listForSync(const ObjectCollection<Item> &collection, const QString &userId,
                                      SyncItemStatus status, const QStringList &leftOut = {})
{
    return DataResponse<QList<Item>>::ok(collection.findAll(
        QStringLiteral(R"(WHERE "author" = ?1 AND "syncStatus" = ?2)"), {userId, status}, leftOut));
}

// The ids of the user's items marked deleted: what a push sends as deleted.
template <class Item>
DataResponse<QList<QString>> deletedIdsForSync(const ObjectCollection<Item> &collection, const QString &userId)
{
    return DataResponse<QList<QString>>::ok(collection.findIds(
        QStringLiteral(R"(WHERE "author" = ?1 AND "syncStatus" = ?2)"), {userId, SyncItemStatus::deleted}));
}

inline const QString idInList = QStringLiteral(R"(WHERE "id" IN (SELECT value FROM json_each(?1)))");

// The ids in their first order, each once.
inline QList<QString> distinct(const QList<QString> &ids)
{
    QList<QString> out;
    out.reserve(ids.size());
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Soft deletion keeps the record for synchronisation to report: status -1, sync
// status deleted (whatever it was) and the update time.
template <class Item>
void markDeleted(Item &item, const DateTime &now)
{
    item.status = -1;
    item.syncStatus = SyncItemStatus::deleted;
    item.updated = now;
}

// Inside a write transaction: soft-deletes or removes one record; true when it was stored.
template <class Item>
bool deleteOne(const ObjectCollection<Item> &collection, const QString &id, bool isSoftDelete)
{
    if (!isSoftDelete)
        return collection.deleteById(id);
    std::optional<Item> stored = collection.getById(id);
    if (!stored)
        return false;
    markDeleted(*stored, DateTime::now());
    collection.put(*stored);
    return true;
}

// Inside a write transaction: soft-deletes or removes the records with these (distinct)
// ids and gives how many were stored.
template <class Item>
qsizetype deleteAll(const ObjectCollection<Item> &collection, const QList<QString> &ids, bool isSoftDelete)
{
    if (!isSoftDelete)
        return collection.deleteAllById(ids);
    QList<Item> stored = collection.findAll(idInList, {ids});
    const DateTime now = DateTime::now();
    for (Item &item : stored) {
        markDeleted(item, now);
        collection.put(item);
    }
    return stored.size();
}

// The bulk deletion of one kind in one write transaction: success when every id (each
// counted once) was stored.
template <class Item>
bool deleteMany(const ObjectStoreDataSource &store, const ObjectCollection<Item> &collection,
                const QList<QString> &ids, bool isSoftDelete)
{
    const QList<QString> unique = distinct(ids);
    if (unique.isEmpty())
        return true;
    const qsizetype deleted = store.writeTxn([&] { return deleteAll(collection, unique, isSoftDelete); });
    return deleted == unique.size();
}

inline DataResponse<bool> flag(bool success)
{
    return DataResponse<bool>{success, nullptr, std::nullopt};
}

// Every page of a story, of any status and type, in the store's key order, for an export:
// the page journals are folded into the records first.
inline QList<Page> pagesOfStory(const ObjectStoreDataSource &store, const QString &storyId)
{
    store.pageJournal().foldPending();
    return store.pages().findAll(QStringLiteral(R"(WHERE "story" = ?1 ORDER BY "store_id")"), {storyId});
}

// The live stories whose notebook reference is this id, by order, of any author.
inline QList<Story> liveStoriesWithNotebook(const ObjectStoreDataSource &store, const QString &notebookId)
{
    return store.stories().findAll(
        QStringLiteral(R"(WHERE "notebook" = ?1 AND "status" = 0 ORDER BY "order" ASC, "store_id")"), {notebookId});
}

// The live stories of a notebook by order, of any author; for the empty notebook id the
// user's own live stories that belong to no notebook.
inline QList<Story> liveStoriesOfNotebook(const ObjectStoreDataSource &store, const QString &notebookId,
                                          const QString &userId)
{
    if (notebookId.isEmpty()) {
        return store.stories().findAll(
            QStringLiteral(R"(WHERE "author" = ?1 AND "status" = 0 AND ("notebook" IS NULL OR "notebook" = '')
                              ORDER BY "order" ASC, "store_id")"),
            {userId});
    }
    return liveStoriesWithNotebook(store, notebookId);
}

} // namespace WritingItemStore
