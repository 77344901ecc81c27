/*
 * Keeps each kind of record in a plain list and answers the repository contracts from it. Contract
 * operations call enter first and, when it returns true, answer with a refusal (an empty list from
 * getListFromJson) and leave the records alone. Those that also await inFlight change the records
 * before that point, so a suspended call has already taken effect. One template does creation,
 * deletion, bulk update and sync lists, and calls virtual hooks for defaults, copied fields, page
 * versions and cascades. Deletions travel from notebook to stories to pages through raw pointers
 * that FakeWritingReposities sets. The JSON functions only build records and store nothing.
 */
#pragma once

// In-memory notebook, story and page repositories with the behaviour of the real
// ones at contract level: soft and hard deletion with their cascades, the per-status
// lists for synchronisation, orders of new items, page versions, the recycle bin.
// Tests read and pre-fill `items` directly and steer failures through the controls
// of FakeReposityControls.

#include "core/utils/date_time.h"
#include "core/utils/errors.h"
#include "core/utils/object_id.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"
#include "fakes/fake_reposity_controls.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <limits>
#include <algorithm>
#include <functional>
#include <optional>

namespace fake_json {

// A lenient reader of the wire form of the writing items, enough for the fakes:
// "_id" is the id, references are an id text or an object, "data" is unwrapped.
inline QJsonObject unwrap(const QJsonObject &o)
{
    // Only one wrapper is removed: {"data": {"_id": "a"}} becomes {"_id": "a"}. If "data" is
    // present but is not an object, toObject gives an empty object and the callers fall back to
    // their defaults for every field.
    return o.contains(QStringLiteral("data")) ? o.value(QStringLiteral("data")).toObject() : o;
}
inline QString text(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    // An empty string is still a string and is returned as it is; the fallback serves only a
    // missing, null or non-text value.
    const auto v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}
inline int integer(const QJsonObject &o, const char *key, int fallback)
{
    // JSON numbers arrive as doubles. 3 gives 3, while a number with a fraction gives 0, because
    // toInt accepts whole numbers only.
    const auto v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt() : fallback;
}
inline std::optional<DateTime> date(const QJsonObject &o, const char *key)
{
    // A value that is not text gives no date rather than an error, so a record with a missing
    // "created" still loads.
    const auto v = o.value(QLatin1String(key));
    return v.isString() ? DateTime::tryParse(v.toString()) : std::nullopt;
}
inline std::optional<QString> optionalText(const QJsonObject &o, const char *key)
{
    // Keeps "absent" apart from "empty", which text cannot do. The prepareNew hooks depend on
    // this: they fill in an icon only when the optional has no value.
    const auto v = o.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
inline std::optional<User> author(const QJsonValue &v)
{
    // A bare id gives a User with nothing else filled in, which is enough here because the fakes
    // compare authors by id alone.
    if (v.isString())
        return User{.id = v.toString()};
    if (!v.isObject())
        return std::nullopt;
    const auto o = v.toObject();
    // An object without "_id" still yields a User, with an empty id; fakeAuthorId then gives the
    // same result as for no author at all.
    return User{.id = text(o, "_id"), .username = text(o, "username"), .email = text(o, "email")};
}

inline Notebook notebook(const QJsonObject &in)
{
    const auto o = unwrap(in);
    // Designated initialisers must follow the declaration order of the members, so a new field has
    // to go in at its place in Notebook. The sync status is not read from the JSON and keeps the
    // default of the type.
    return Notebook{.author = author(o.value(QStringLiteral("author"))),
                    .title = text(o, "title"),
                    .status = integer(o, "status", 0),
                    .id = text(o, "_id"),
                    .created = date(o, "created"),
                    .updated = date(o, "updated"),
                    .emojiIcon = optionalText(o, "emojiIcon"),
                    .style = text(o, "style", QStringLiteral("mint"))};
}
inline std::optional<Notebook> notebookRef(const QJsonValue &v)
{
    // A text reference becomes a Notebook that carries only its id; an object is read in full,
    // wrapper included; anything else means that there is no notebook.
    if (v.isString())
        return Notebook{.id = v.toString()};
    return v.isObject() ? std::optional<Notebook>(notebook(v.toObject())) : std::nullopt;
}

inline Story story(const QJsonObject &in)
{
    const auto o = unwrap(in);
    // A missing order becomes -1, the value that prepareNew takes as "not placed yet" and replaces
    // with a position when the story is created.
    return Story{.title = text(o, "title"),
                 .status = integer(o, "status", 0),
                 .order = integer(o, "order", -1),
                 .id = text(o, "_id"),
                 .author = author(o.value(QStringLiteral("author"))),
                 .created = date(o, "created"),
                 .updated = date(o, "updated"),
                 .notebook = notebookRef(o.value(QStringLiteral("notebook"))),
                 .emojiIcon = optionalText(o, "emojiIcon")};
}
inline std::optional<Story> storyRef(const QJsonValue &v)
{
    if (v.isString())
        return Story{.id = v.toString()};
    return v.isObject() ? std::optional<Story>(story(v.toObject())) : std::nullopt;
}

// Declared ahead because pageRef and page call each other: a page has a parent, which is itself a
// page.
inline Page page(const QJsonObject &in);
inline Box<Page> pageRef(const QJsonValue &v)
{
    if (v.isString())
        return Page{.id = v.toString()};
    // The recursion goes as deep as the parents are nested in the JSON and stops at a text id or
    // at a value that is not an object. Page cannot hold another Page by value, hence the Box.
    return v.isObject() ? Box<Page>(page(v.toObject())) : Box<Page>();
}
inline Page page(const QJsonObject &in)
{
    const auto o = unwrap(in);
    // As with stories, a missing order is -1. A type for which enumFromPosition finds no PageType
    // is read as PageType::page instead of being rejected.
    return Page{.title = text(o, "title"),
                .status = integer(o, "status", 0),
                .order = integer(o, "order", -1),
                .type = enumFromPosition<PageType>(integer(o, "type", 0)).value_or(PageType::page),
                .id = text(o, "_id"),
                .parent = pageRef(o.value(QStringLiteral("parent"))),
                .author = author(o.value(QStringLiteral("author"))),
                .story = storyRef(o.value(QStringLiteral("story"))),
                .content = text(o, "content"),
                .created = date(o, "created"),
                .updated = date(o, "updated")};
}

} // namespace fake_json

// No author and an author with an empty id both give an empty string, so a filter for an empty
// user id selects the records without an author.
inline QString fakeAuthorId(const std::optional<User> &author)
{
    return author ? author->id : QString();
}

// What the three writing fakes share: the items and the operations of WritingReposity.
template <class T, class Contract>
class FakeWritingReposityBase : public Contract, public FakeReposityControls {
public:
    // The stored items, in insertion order. Tests may fill and read them freely.
    QList<T> items;
    // Replaces the built-in JSON reader of getListFromJson when set.
    std::function<T(const QJsonObject &)> jsonReader;

    // Returns a pointer into items. Adding to or removing from the list may invalidate it, so use
    // it at once and do not keep it across a co_await, where other code may change the list.
    T *find(const QString &id)
    {
        for (auto &item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    }
    // Returns a copy, which stays valid whatever later happens to items; use find when the stored
    // record itself has to change.
    std::optional<T> stored(const QString &id) const
    {
        for (const auto &item : items)
            if (item.id == id)
                return item;
        return std::nullopt;
    }
    // Stores the item as it is: replaces the item with its id or appends it.
    void put(T item)
    {
        // Keeps one record for each id added this way, and a replaced record keeps its position in
        // the list. Nothing is stamped or trimmed, unlike in create.
        if (T *existing = find(item.id))
            *existing = std::move(item);
        else
            items.append(std::move(item));
    }
    bool removeStored(const QString &id)
    {
        // Removes all records with this id, should a test have filled in duplicates, and returns
        // true if there was at least one.
        return items.removeIf([&](const T &item) { return item.id == id; }) > 0;
    }

    QList<T> getListFromJson(const QJsonArray &array) override
    {
        // This method has no response to carry a refusal, so the refusal shows as an empty list,
        // which looks the same as reading an empty array.
        if (enter(QStringLiteral("getListFromJson")))
            return {};
        QList<T> out;
        for (const auto &value : array) {
            // One bad element discards the whole list. This is a plain function and not a
            // coroutine, so the exception reaches the caller directly and not through a task.
            if (!value.isObject())
                throw FormatError(QStringLiteral("a list element is not an object"));
            out.append(jsonReader ? jsonReader(value.toObject()) : readJson(value.toObject()));
        }
        return out;
    }

    QCoro::Task<DataResponse<T>> get(QString id) override
    {
        if (enter(QStringLiteral("get")))
            co_return refused<T>();
        // The copy is taken before the suspension, so a change made to the record while the call
        // is in flight does not show in the answer.
        auto item = stored(id);
        co_await inFlight(QStringLiteral("get"));
        // An unknown id is a success without data, not a failure; callers have to check for the
        // data as well as the status.
        co_return item ? DataResponse<T>::ok(*item) : DataResponse<T>::ok();
    }

    QCoro::Task<DataResponse<T>> create(T item) override
    {
        if (enter(QStringLiteral("create")))
            co_return refused<T>();
        // Stamping comes before storing because prepareNew counts the records already in items.
        // With three matching records stored, the new one gets order 3; stored first, it would
        // count itself and get 4.
        stampNew(item);
        put(item);
        co_await inFlight(QStringLiteral("create"));
        // Answers with the stamped copy, so the caller learns the generated id, the dates and the
        // order. A change made to the stored record during the suspension is not in it.
        co_return DataResponse<T>::ok(item);
    }

    QCoro::Task<DataResponse<bool>> createMany(QList<T> list) override
    {
        if (enter(QStringLiteral("createMany")))
            co_return refused<bool>();
        // Each record is stored before the next one is stamped, so new records without an order in
        // one batch get consecutive positions: with two already there, they get 2, 3 and so on.
        for (auto item : list) {
            stampNew(item);
            put(std::move(item));
        }
        co_await inFlight(QStringLiteral("createMany"));
        co_return DataResponse<bool>::ok(true);
    }

    QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) override
    {
        if (enter(QStringLiteral("delete_")))
            co_return refused<bool>();
        // An empty id counts as nothing to do and succeeds, whereas an unknown id fails below.
        if (id.isEmpty())
            co_return DataResponse<bool>::ok();
        // The record itself goes first, and the level below follows only if it was found, so an
        // unknown id leaves its would-be children untouched.
        const bool done = deleteOne(id, isSoftDelete);
        if (done)
            co_await cascadeOne(id, isSoftDelete);
        co_await inFlight(QStringLiteral("delete_"));
        co_return done ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
    }

    QCoro::Task<DataResponse<bool>> updateMany(QList<T> list) override
    {
        if (enter(QStringLiteral("updateMany")))
            co_return refused<bool>();
        for (const auto &incoming : list) {
            // Ids that are not stored are skipped without being added, and the answer is still a
            // success.
            T *target = find(incoming.id);
            if (!target)
                continue;
            overwrite(*target, incoming);
            // Set after overwrite and before the hook, because the page hook measures the age of
            // the newest version against this time. The incoming value of updated is ignored.
            target->updated = DateTime::now();
            afterBulkUpdate(*target);
        }
        co_await inFlight(QStringLiteral("updateMany"));
        co_return DataResponse<bool>::ok(true);
    }

    QCoro::Task<DataResponse<bool>> deleteMany(QList<QString> ids, bool isSoftDelete = true) override
    {
        if (enter(QStringLiteral("deleteMany")))
            co_return refused<bool>();
        if (ids.isEmpty())
            co_return DataResponse<bool>::ok();
        // One unknown id makes the call fail and skips the cascade, but the records that were
        // found stay deleted: for ids a, x, b with x unknown, a and b are gone while their
        // children remain.
        const bool all = removeMany(ids, isSoftDelete);
        if (all)
            co_await cascadeMany(ids, isSoftDelete);
        co_await inFlight(QStringLiteral("deleteMany"));
        co_return all ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
    }

    QCoro::Task<DataResponse<QList<T>>> getCreatedListForSync(QString userId) override
    {
        if (enter(QStringLiteral("getCreatedListForSync")))
            co_return refused<QList<T>>();
        // The sync lists look at author and sync status only, not at status, and leave the records
        // as they are, so a second call gives the same list until something else changes the
        // status.
        co_return DataResponse<QList<T>>::ok(withSyncStatus(userId, SyncItemStatus::created));
    }
    QCoro::Task<DataResponse<QList<T>>> getUpdatedListForSync(QString userId) override
    {
        if (enter(QStringLiteral("getUpdatedListForSync")))
            co_return refused<QList<T>>();
        co_return DataResponse<QList<T>>::ok(withSyncStatus(userId, SyncItemStatus::updated));
    }
    QCoro::Task<DataResponse<QList<QString>>> getDeletedListForSync(QString userId) override
    {
        if (enter(QStringLiteral("getDeletedListForSync")))
            co_return refused<QList<QString>>();
        QList<QString> ids;
        // Only soft deletions can show up here, since a hard deletion leaves no record to report.
        for (const auto &item : withSyncStatus(userId, SyncItemStatus::deleted))
            ids.append(item.id);
        co_return DataResponse<QList<QString>>::ok(ids);
    }

protected:
    // Used by getListFromJson only while jsonReader is not set.
    virtual T readJson(const QJsonObject &object) const = 0;
    // Defaults of a new record of this kind (icon, order).
    virtual void prepareNew(T &item) = 0;
    // Copies the fields that the bulk update writes.
    virtual void overwrite(T &target, const T &incoming) = 0;
    // Called for each record that updateMany has changed, once its fields and its updated time are
    // in place.
    virtual void afterBulkUpdate(T &) {}
    // The level below a successful single deletion; nothing by default.
    virtual QCoro::Task<void> cascadeOne(QString, bool) { co_return; }
    // The level below a successful bulk deletion; nothing by default.
    virtual QCoro::Task<void> cascadeMany(QList<QString>, bool) { co_return; }

    // What create and createMany do to a new record before it is stored.
    void stampNew(T &item)
    {
        // A given id is kept, so creating a record under an id already in the list replaces that
        // record in put.
        if (item.id.isEmpty())
            item.id = ObjectId::generate();
        // Read once so that created and updated are equal on a new record.
        const auto now = DateTime::now();
        item.created = now;
        item.updated = now;
        item.title = item.title.trimmed();
        // Comes last so that the hook sees the final id, dates and title.
        prepareNew(item);
    }

    // Soft: status -1, sync status deleted, updated now. Hard: removed. True when every id was found.
    bool removeMany(const QList<QString> &ids, bool isSoftDelete)
    {
        int count = 0;
        for (const auto &id : ids) {
            if (isSoftDelete) {
                // An id given twice counts twice here, as the marked record is still found. In a
                // hard deletion the second occurrence finds nothing, so the result is false
                // although the record is gone.
                if (T *item = find(id)) {
                    markDeleted(*item);
                    ++count;
                }
            } else if (removeStored(id)) {
                ++count;
            }
        }
        // An empty list gives true, as 0 equals 0.
        return count == ids.size();
    }
    static void markDeleted(T &item)
    {
        // Status -1 takes the record out of the lists that ask for status 0, and the sync status
        // puts it in getDeletedListForSync. The new updated time brings it to the top of the
        // recycle bin.
        item.status = -1;
        item.syncStatus = SyncItemStatus::deleted;
        item.updated = DateTime::now();
    }
    // Deletes one record the way the single deletions do; true when it happened.
    bool deleteOne(const QString &id, bool isSoftDelete)
    {
        if (!isSoftDelete)
            return removeStored(id);
        // A record that is already soft-deleted is found again, so deleting it twice succeeds and
        // renews its updated time.
        T *item = find(id);
        if (!item)
            return false;
        markDeleted(*item);
        return true;
    }
    QList<T> withSyncStatus(const QString &userId, SyncItemStatus status) const
    {
        return matching(items, [&](const T &item) {
            return fakeAuthorId(item.author) == userId && item.syncStatus == status;
        });
    }
    static bool newerFirst(const T &a, const T &b)
    {
        // A record without a date is compared as a default DateTime. The comparison has to stay
        // strict, as std::stable_sort requires: equal records must give false both ways.
        return a.updated.value_or(DateTime()) > b.updated.value_or(DateTime());
    }
    template <class Pred>
    QList<T> matching(const QList<T> &from, Pred pred) const
    {
        QList<T> out;
        for (const auto &item : from)
            if (pred(item))
                out.append(item);
        return out;
    }
    // The stored items that match, most recently updated first.
    template <class Pred>
    QList<T> newestFirst(Pred pred) const
    {
        auto out = matching(items, pred);
        // The stable sort keeps insertion order among records with the same updated time, so tests
        // that create several within one clock tick get a repeatable order.
        std::stable_sort(out.begin(), out.end(), newerFirst);
        return out;
    }
    // The stored items that match, by order.
    template <class Pred>
    QList<T> byOrder(Pred pred) const
    {
        auto out = matching(items, pred);
        // Orders need not be unique; records that share one stay in insertion order.
        std::stable_sort(out.begin(), out.end(), [](const T &a, const T &b) { return a.order < b.order; });
        return out;
    }
};

// Adds to the shared base the parts that only pages have: versions, a simulated server, the
// recycle bin and a parent link. A page may be saved by update or by updateMany, and both end in
// takeVersion, which decides whether the new text becomes a version.
class FakePageReposity final : public FakeWritingReposityBase<Page, PageReposity> {
public:
    // Stored versions of each page, oldest first.
    QHash<QString, QList<PageVersion>> versions;
    // The pages as the server keeps them: fetchPage and getListByStorySync read them,
    // syncLocal writes the title and content it sends.
    QList<Page> serverPages;
    // When set, what fetchPage answers whatever it is asked (a service that sends another page).
    std::optional<Page> fetchAnswer;
    // The answer of the server to syncLocal.
    bool serverAcceptsUpload = true;
    // What syncLocal sent, in order.
    QList<Page> uploaded;
    // The interval each update was called with, in order.
    QList<std::optional<qint64>> snapshotIntervals;
    // The ids handed to export_, and what the save dialog answers.
    QStringList exported;
    bool exportAnswer = true;

    // An empty result means "no story", and the filters below rely on it; the same goes for
    // parentIdOf, where an empty id marks a top-level page.
    static QString storyIdOf(const Page &p) { return p.story ? p.story->id : QString(); }
    static QString parentIdOf(const Page &p) { return p.parent ? p.parent->id : QString(); }

    QCoro::Task<DataResponse<bool>> update(Page page, std::optional<qint64> snapshotInterval = std::nullopt) override
    {
        if (enter(QStringLiteral("update")))
            co_return refused<bool>();
        // Recorded before the lookup, so an update of an unknown page is logged too; a call
        // without an interval is logged as nullopt and not as the default.
        snapshotIntervals.append(snapshotInterval);
        Page *target = find(page.id);
        if (!target)
            co_return DataResponse<bool>::fail();
        // Only content, status, title and sync status are taken from the argument. Order, parent
        // and story keep their stored values; changing order or parent goes through updateMany.
        target->content = page.content;
        target->status = page.status;
        target->title = page.title.trimmed();
        target->updated = DateTime::now();
        // A page not yet created on the server keeps the status created whatever the caller sends,
        // so it stays in getCreatedListForSync and does not move to the updated list.
        if (target->syncStatus != SyncItemStatus::created)
            target->syncStatus = page.syncStatus;
        // Tests the stored status, not the incoming one: a page that kept created above does not
        // get its synced copy replaced, even if the caller sent synced.
        if (target->syncStatus == SyncItemStatus::synced) {
            target->syncedTitle = target->title;
            target->syncedContent = target->content;
        }
        // Needs the updated time and trimmed title set above. It must also run before the
        // suspension, because target points into items.
        takeVersion(*target, snapshotInterval.value_or(defaultSnapshotInterval));
        co_await inFlight(QStringLiteral("update"));
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<bool>> deleteByStories(QList<QString> storyIds, bool isSoftDelete) override
    {
        if (enter(QStringLiteral("deleteByStories")))
            co_return refused<bool>();
        // Pages without a story have an empty story id, so an empty entry left in the list would
        // delete all of them.
        storyIds.removeAll(QString());
        if (storyIds.isEmpty())
            co_return DataResponse<bool>::ok();
        // The ids are gathered first because a hard deletion removes from items, which must not
        // happen while the loop walks over it.
        QList<QString> ids;
        for (const auto &p : items)
            if (storyIds.contains(storyIdOf(p)))
                ids.append(p.id);
        const bool all = ids.isEmpty() || removeMany(ids, isSoftDelete);
        co_return all ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
    }

    QCoro::Task<DataResponse<QList<Page>>> getListByStory(PageListParams params) override
    {
        if (enter(QStringLiteral("getListByStory")))
            co_return refused<QList<Page>>();
        // Top-level pages only; a child page carries a parent id and is found through
        // getListByParent instead.
        co_return DataResponse<QList<Page>>::ok(byOrder([&](const Page &p) {
            return p.status == 0 && storyIdOf(p) == params.storyId && parentIdOf(p).isEmpty();
        }));
    }

    QCoro::Task<DataResponse<QList<Page>>> getListByParent(PageListParams params) override
    {
        if (enter(QStringLiteral("getListByParent")))
            co_return refused<QList<Page>>();
        co_return DataResponse<QList<Page>>::ok(
            byOrder([&](const Page &p) { return p.status == 0 && parentIdOf(p) == params.parentId; }));
    }

    QCoro::Task<DataResponse<DataListResult<Page>>> search(PageListParams params) override
    {
        if (enter(QStringLiteral("search")))
            co_return refused<DataListResult<Page>>();
        // Only the keyword is trimmed and case matters: " Tea " finds "Tea time" but not "tea
        // time". An empty keyword is contained in every text and so matches all live pages of the
        // user. Matches come in insertion order.
        const QString keyword = params.keyword.trimmed();
        const auto matches = matching(items, [&](const Page &p) {
            return isLiveDocumentOf(p, params.userId) &&
                   (p.title.contains(keyword, Qt::CaseSensitive) || p.content.contains(keyword, Qt::CaseSensitive));
        });
        co_return DataResponse<DataListResult<Page>>::ok(slice(matches, params));
    }

    QCoro::Task<DataResponse<DataListResult<Page>>> getRestorePageList(PageListParams params) override
    {
        if (enter(QStringLiteral("getRestorePageList")))
            co_return refused<DataListResult<Page>>();
        // Lists only records of type page, most recently updated first, which for soft-deleted
        // ones means last deleted first unless they were changed since.
        const auto matches = newestFirst([&](const Page &p) {
            return p.type == PageType::page && p.status == -1 && fakeAuthorId(p.author) == params.userId;
        });
        co_return DataResponse<DataListResult<Page>>::ok(slice(matches, params));
    }

    QCoro::Task<DataResponse<DataListResult<Page>>> getListByStorySync(PageListParams params) override
    {
        if (enter(QStringLiteral("getListByStorySync")))
            co_return refused<DataListResult<Page>>();
        // Reads serverPages and not items, so local changes appear only after syncLocal has sent
        // them. Status and author are not checked.
        const auto matches =
            matching(serverPages, [&](const Page &p) { return storyIdOf(p) == params.storyId; });
        co_return DataResponse<DataListResult<Page>>::ok(slice(matches, params));
    }

    QCoro::Task<DataResponse<Page>> getUserRecentPage(QString userId) override
    {
        if (enter(QStringLiteral("getUserRecentPage")))
            co_return refused<Page>();
        const auto recent = recentOf(userId);
        // A user without live pages gets a success without data.
        co_return recent.isEmpty() ? DataResponse<Page>::ok() : DataResponse<Page>::ok(recent.first());
    }

    QCoro::Task<DataResponse<QList<Page>>> getUserRecentPageList(QString userId) override
    {
        if (enter(QStringLiteral("getUserRecentPageList")))
            co_return refused<QList<Page>>();
        // The ten most recently updated; mid simply returns fewer when there are not that many.
        co_return DataResponse<QList<Page>>::ok(recentOf(userId).mid(0, 10));
    }

    QCoro::Task<DataResponse<QList<PageVersion>>> getVersionList(QString pageId) override
    {
        if (enter(QStringLiteral("getVersionList")))
            co_return refused<QList<PageVersion>>();
        // A copy, so reversing it for a newest-first answer leaves the stored list oldest first,
        // which the trimming to 50 depends on. An unknown page gives an empty list.
        auto list = versions.value(pageId);
        std::reverse(list.begin(), list.end());
        co_return DataResponse<QList<PageVersion>>::ok(list);
    }

    QCoro::Task<DataResponse<bool>> addVersion(QString pageId, QString title, QString content) override
    {
        if (enter(QStringLiteral("addVersion")))
            co_return refused<bool>();
        if (!stored(pageId))
            co_return DataResponse<bool>::fail();
        title = title.trimmed();
        auto &list = versions[pageId];
        // Without content, a version is worth storing only if its title differs from the page's.
        // For a page titled "Plan", an empty text with title "Plan" or "" is skipped, while an
        // empty text with title "Draft" is stored.
        const bool emptyOfItsTitle = content.isEmpty() && (title.isEmpty() || stored(pageId)->title.trimmed() == title);
        // Only the last version is compared, so going back to an older text is stored again. A
        // skipped version still answers with success. No interval applies here, unlike in
        // takeVersion.
        if (emptyOfItsTitle || (!list.isEmpty() && list.last().title == title && list.last().content == content))
            co_return DataResponse<bool>::ok();
        const auto now = DateTime::now();
        // At most 50 versions are kept this way: the 51st pushes out the one at the front, the
        // oldest.
        if (list.size() >= 50)
            list.removeFirst();
        list.append(PageVersion{
            .id = ObjectId::generate(), .created = now, .updated = now, .pageId = pageId, .title = title, .content = content});
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<bool>> clearRestorePageList(QString userId) override
    {
        if (enter(QStringLiteral("clearRestorePageList")))
            co_return refused<bool>();
        // Removes soft-deleted records of any type, while getRestorePageList shows only those of
        // type page. Other users' records and the stored versions stay.
        items.removeIf([&](const Page &p) { return p.status == -1 && fakeAuthorId(p.author) == userId; });
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<bool>> restore(QString pageId) override
    {
        if (enter(QStringLiteral("restore")))
            co_return refused<bool>();
        Page *p = find(pageId);
        if (!p)
            co_return DataResponse<bool>::fail();
        // Only this page comes back; children deleted along with it keep status -1 until they are
        // restored themselves.
        p->status = 0;
        // Replaces the status deleted, so the page leaves getDeletedListForSync and appears in
        // getUpdatedListForSync.
        p->syncStatus = SyncItemStatus::updated;
        p->updated = DateTime::now();
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<Page>> fetchPage(QString pageId) override
    {
        if (enter(QStringLiteral("fetchPage")))
            co_return refused<Page>();
        // Copied before the suspension, so the answer shows the server as it was when the call was
        // made.
        std::optional<Page> onServer;
        for (const auto &p : serverPages)
            if (p.id == pageId)
                onServer = p;
        co_await inFlight(QStringLiteral("fetchPage"));
        // Checked after the suspension and before the lookup result, so it can be set while the
        // call is in flight and also wins for a page the server does not have.
        if (fetchAnswer)
            co_return DataResponse<Page>::ok(*fetchAnswer);
        if (!onServer)
            co_return DataResponse<Page>::fail(
                makeFailure({.message = QStringLiteral("page not found"), .errorCode = 404}), Page());
        co_return DataResponse<Page>::ok(*onServer);
    }

    QCoro::Task<DataResponse<Page>> syncLocal(QString pageId) override
    {
        if (enter(QStringLiteral("syncLocal")))
            co_return refused<Page>();
        const auto local = stored(pageId);
        if (!local)
            co_return DataResponse<Page>::fail();
        // Only title and content go out; the entry in uploaded therefore has no page id.
        const Page sent{.title = local->title, .content = local->content};
        // Logged whether or not the server accepts, so tests can count attempts.
        uploaded.append(sent);
        if (serverAcceptsUpload) {
            bool known = false;
            for (auto &p : serverPages)
                if (p.id == pageId) {
                    p.title = sent.title;
                    p.content = sent.content;
                    known = true;
                }
            // The first upload of a page adds a full copy marked synced. The copy in items is not
            // changed by either path; its sync status and synced texts stay as they were.
            if (!known)
                serverPages.append(local->copyWith([&](Page &p) { p.syncStatus = SyncItemStatus::synced; }));
        }
        co_await inFlight(QStringLiteral("syncLocal"));
        // The flag is read again after the suspension: changing it in flight alters the answer but
        // not what serverPages has already received. A rejection carries the local page and no
        // failure details.
        co_return serverAcceptsUpload ? DataResponse<Page>::ok(*local) : DataResponse<Page>::fail(nullptr, *local);
    }

    QCoro::Task<DataResponse<bool>> export_(QString pageId) override
    {
        if (enter(QStringLiteral("export_")))
            co_return refused<bool>();
        exported.append(pageId);
        co_return DataResponse<bool>::ok(exportAnswer);
    }

    // The page-version rule of the real repository, on the clock of the platform seam.
    void takeVersion(const Page &page, qint64 intervalMs)
    {
        // A page without text never gets a version here, so clearing a page does not add an empty
        // entry.
        if (page.content.isEmpty())
            return;
        auto &list = versions[page.id];
        const qint64 updatedMs = page.updated.value_or(DateTime()).millisecondsSinceEpoch();
        // The largest value makes the comparison below false for every interval, even the largest
        // one.
        qint64 elapsed = std::numeric_limits<qint64>::max(); // the first version is always taken
        if (!list.isEmpty()) {
            // Looks for the newest creation time instead of taking the last entry, so a list that
            // a test filled in another order still gives the right age.
            const auto newest = std::max_element(list.cbegin(), list.cend(), [](const auto &a, const auto &b) {
                return a.created.value_or(DateTime()) < b.created.value_or(DateTime());
            });
            elapsed = updatedMs - newest->created.value_or(DateTime()).millisecondsSinceEpoch();
        }
        // With an interval of 1000 ms and the newest version created at 5000, an update at 5999
        // gives 999 and is skipped, while one at 6000 gives 1000 and is stored. An interval of 0
        // stores a version on each save whose clock has not gone backwards.
        if (elapsed < intervalMs)
            return;
        const auto now = DateTime::now();
        if (list.size() >= 50)
            list.removeFirst();
        list.append(PageVersion{.id = ObjectId::generate(),
                                .created = now,
                                .updated = now,
                                .pageId = page.id,
                                .title = page.title,
                                .content = page.content});
    }

protected:
    Page readJson(const QJsonObject &object) const override { return fake_json::page(object); }

    void prepareNew(Page &page) override
    {
        // An order set by the caller is kept, including 0; only -1 asks for a place at the end.
        if (page.order == -1)
            page.order = orderInStory(storyIdOf(page));
    }

    void overwrite(Page &target, const Page &incoming) override
    {
        target.content = incoming.content;
        target.status = incoming.status;
        target.title = incoming.title.trimmed();
        target.syncStatus = incoming.syncStatus;
        target.order = incoming.order;
        // A missing synced text means "leave it as it is", so a bulk update that only moves pages
        // does not erase what is known of the server copy.
        if (incoming.syncedContent)
            target.syncedContent = incoming.syncedContent;
        if (incoming.syncedTitle)
            target.syncedTitle = incoming.syncedTitle;
        // The three push-base fields travel together and only with a synced text. Empty values are
        // copied too, so a caller can clear them by sending a synced text without them.
        if (incoming.syncedContent || incoming.syncedTitle) {
            target.pushBaseContent = incoming.pushBaseContent;
            target.pushBaseAt = incoming.pushBaseAt;
            target.pushBaseTitle = incoming.pushBaseTitle;
        }
        // A missing story leaves the page where it is. A different one is stored as a bare id, so
        // its title and other fields must be looked up in the story repository.
        if (incoming.story && incoming.story->id != storyIdOf(target))
            target.story = Story{.id = incoming.story->id};
        // Unlike the story, a missing parent is an instruction: the page moves to the top level. A
        // parent id that is not in items changes nothing, so with a stored parent p1, sending an
        // unknown p9 keeps p1.
        if (!incoming.parent)
            target.parent.reset();
        else if (const auto parent = stored(incoming.parent->id); parent && !incoming.parent->id.isEmpty())
            target.parent = Page{.id = parent->id};
    }

    void afterBulkUpdate(Page &page) override { takeVersion(page, defaultSnapshotInterval); }

    // Only the direct children: the tree has two levels.
    QCoro::Task<void> cascadeOne(QString id, bool isSoftDelete) override
    {
        // In a hard deletion the parent is already gone from items here, but its children still
        // carry its id. They are collected first because removeMany may shrink the list.
        QList<QString> children;
        for (const auto &p : items)
            if (parentIdOf(p) == id)
                children.append(p.id);
        removeMany(children, isSoftDelete);
        co_return;
    }

private:
    int orderInStory(const QString &storyId) const
    {
        // Counts live top-level pages, which gives the next free position while orders run from 0
        // without gaps: pages 0, 1 and 2 give 3. A deleted page lowers the count, so a later order
        // may equal an existing one.
        return int(std::count_if(items.cbegin(), items.cend(), [&](const Page &p) {
            return p.status == 0 && storyIdOf(p) == storyId && parentIdOf(p).isEmpty();
        }));
    }
    static bool isLiveDocumentOf(const Page &p, const QString &userId)
    {
        // Live means status 0; other page types are left out of search and of the recent pages.
        return p.type == PageType::page && p.status == 0 && fakeAuthorId(p.author) == userId;
    }
    QList<Page> recentOf(const QString &userId) const
    {
        return newestFirst([&](const Page &p) { return isLiveDocumentOf(p, userId); });
    }
    static DataListResult<Page> slice(const QList<Page> &matches, const PageListParams &params)
    {
        // The total counts the matches before the cut: 25 matches with offset 20 and limit 10 give
        // 5 items and a total of 25. An offset beyond the end gives no items but the same total.
        return DataListResult<Page>{.items = matches.mid(params.offset, params.limit), .total = int(matches.size())};
    }
};

// Stories sit in the middle of the cascade: deletions arrive from a notebook through
// deleteByNotebook and go on to pages. Both single and bulk deletions pass on, since cascadeOne
// wraps its id in a list and calls cascadeMany.
class FakeStoryReposity final : public FakeWritingReposityBase<Story, StoryReposity> {
public:
    // The page repository that deletions cascade to; none: pages are left alone.
    FakePageReposity *pages = nullptr;
    QStringList exported;
    bool exportAnswer = true;

    static QString notebookIdOf(const Story &s) { return s.notebook ? s.notebook->id : QString(); }

    QCoro::Task<DataResponse<bool>> update(Story story) override
    {
        if (enter(QStringLiteral("update")))
            co_return refused<bool>();
        Story *target = find(story.id);
        if (!target)
            co_return DataResponse<bool>::fail();
        target->status = story.status;
        target->title = story.title.trimmed();
        // A story sent without an icon goes back to the default one; the stored icon is not kept.
        target->emojiIcon = story.emojiIcon.value_or(defaultIcon());
        target->updated = DateTime::now();
        // Taken as the caller gives it, with no exception for created as in the page update. Order
        // and notebook are not written here.
        target->syncStatus = story.syncStatus;
        co_await inFlight(QStringLiteral("update"));
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<bool>> deleteByNotebook(QString notebookId, bool isSoftDelete) override
    {
        if (enter(QStringLiteral("deleteByNotebook")))
            co_return refused<bool>();
        QList<QString> ids;
        for (const auto &s : items)
            if (notebookIdOf(s) == notebookId)
                ids.append(s.id);
        // Passes through deleteMany, so its enter and inFlight calls apply under that name as
        // well, and the pages of these stories are deleted with them. A notebook without stories
        // gives an empty list and succeeds.
        co_return co_await deleteMany(ids, isSoftDelete);
    }

    QCoro::Task<DataResponse<QList<Story>>> getListByNotebook(QString notebookId) override
    {
        if (enter(QStringLiteral("getListByNotebook")))
            co_return refused<QList<Story>>();
        co_return DataResponse<QList<Story>>::ok(
            byOrder([&](const Story &s) { return s.status == 0 && notebookIdOf(s) == notebookId; }));
    }

    QCoro::Task<DataResponse<QList<Story>>> getListByDefaultNotebook(QString userId) override
    {
        if (enter(QStringLiteral("getListByDefaultNotebook")))
            co_return refused<QList<Story>>();
        co_return DataResponse<QList<Story>>::ok(byOrder([&](const Story &s) {
            // The author has to be checked here, as an empty notebook id is shared by the loose
            // stories of all users.
            return s.status == 0 && fakeAuthorId(s.author) == userId && notebookIdOf(s).isEmpty();
        }));
    }

    QCoro::Task<DataResponse<Story>> getUserRecentStory(QString userId) override
    {
        if (enter(QStringLiteral("getUserRecentStory")))
            co_return refused<Story>();
        const auto live = newestFirst([&](const Story &s) { return s.status == 0 && fakeAuthorId(s.author) == userId; });
        co_return live.isEmpty() ? DataResponse<Story>::ok() : DataResponse<Story>::ok(live.first());
    }

    QCoro::Task<DataResponse<bool>> export_(QString storyId) override
    {
        if (enter(QStringLiteral("export_")))
            co_return refused<bool>();
        exported.append(storyId);
        co_return DataResponse<bool>::ok(exportAnswer);
    }

    static QString defaultIcon() { return QString::fromUtf8("\xF0\x9F\x93\x96"); }

protected:
    Story readJson(const QJsonObject &object) const override { return fake_json::story(object); }

    void prepareNew(Story &story) override
    {
        if (!story.emojiIcon)
            story.emojiIcon = defaultIcon();
        // Runs before the story is stored, so the count leaves it out and the first story of a
        // notebook gets order 0.
        if (story.order == -1)
            story.order = orderInNotebook(notebookIdOf(story));
    }

    void overwrite(Story &target, const Story &incoming) override
    {
        target.status = incoming.status;
        target.title = incoming.title.trimmed();
        target.emojiIcon = incoming.emojiIcon.value_or(defaultIcon());
        target.syncStatus = incoming.syncStatus;
        // Order is what the bulk update writes beyond update; the notebook link stays as stored,
        // so this does not move a story to another notebook.
        target.order = incoming.order;
    }

    QCoro::Task<void> cascadeOne(QString id, bool isSoftDelete) override
    {
        const QList<QString> storyIds{id};
        co_await cascadeMany(storyIds, isSoftDelete);
    }
    QCoro::Task<void> cascadeMany(QList<QString> ids, bool isSoftDelete) override
    {
        // The response of the page repository is dropped: a refusal or failure there does not
        // change the answer of the story deletion.
        if (pages)
            co_await pages->deleteByStories(ids, isSoftDelete);
    }

private:
    int orderInNotebook(const QString &notebookId) const
    {
        // Stories outside any notebook share an empty id and are counted together, whoever their
        // author is.
        return int(std::count_if(items.cbegin(), items.cend(),
                                 [&](const Story &s) { return s.status == 0 && notebookIdOf(s) == notebookId; }));
    }
};

// The top of the cascade. It overrides only cascadeOne, so delete_ takes the stories along, while
// deleteMany stops at the notebooks themselves.
class FakeNotebookReposity final : public FakeWritingReposityBase<Notebook, NotebookReposity> {
public:
    // The story repository that deletions cascade to; none: stories are left alone.
    FakeStoryReposity *stories = nullptr;
    // (notebook id, user id) of each export, and what the save dialog answers.
    QList<QPair<QString, QString>> exported;
    bool exportAnswer = true;

    QCoro::Task<DataResponse<bool>> update(Notebook notebook) override
    {
        if (enter(QStringLiteral("update")))
            co_return refused<bool>();
        Notebook *target = find(notebook.id);
        if (!target)
            co_return DataResponse<bool>::fail();
        // Shares the field list with updateMany, so a field added to overwrite is written by both.
        overwrite(*target, notebook);
        target->updated = DateTime::now();
        co_await inFlight(QStringLiteral("update"));
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<QList<Notebook>>> getListByUser(QString userId) override
    {
        if (enter(QStringLiteral("getListByUser")))
            co_return refused<QList<Notebook>>();
        co_return DataResponse<QList<Notebook>>::ok(
            newestFirst([&](const Notebook &n) { return n.status == 0 && fakeAuthorId(n.author) == userId; }));
    }

    QCoro::Task<DataResponse<bool>> export_(QString notebookId, QString userId) override
    {
        if (enter(QStringLiteral("export_")))
            co_return refused<bool>();
        exported.append({notebookId, userId});
        co_return DataResponse<bool>::ok(exportAnswer);
    }

    static QString defaultIcon() { return QString::fromUtf8("\xF0\x9F\x93\x93"); }

protected:
    Notebook readJson(const QJsonObject &object) const override { return fake_json::notebook(object); }

    void prepareNew(Notebook &notebook) override
    {
        if (!notebook.emojiIcon)
            notebook.emojiIcon = defaultIcon();
    }

    void overwrite(Notebook &target, const Notebook &incoming) override
    {
        target.status = incoming.status;
        target.title = incoming.title.trimmed();
        target.emojiIcon = incoming.emojiIcon.value_or(defaultIcon());
        // The theme cannot be emptied: an empty style is stored as "mint", the same default that
        // the JSON reader uses for a missing one.
        target.style = incoming.style.isEmpty() ? QStringLiteral("mint") : incoming.style;
        target.syncStatus = incoming.syncStatus;
    }

    QCoro::Task<void> cascadeOne(QString id, bool isSoftDelete) override
    {
        // A soft deletion stays soft all the way down, as the flag is handed on unchanged. The
        // response is dropped, so a refusal below still leaves the notebook deleted.
        if (stories)
            co_await stories->deleteByNotebook(id, isSoftDelete);
    }
};

// The three writing fakes wired together so that deletions cascade notebook, then
// stories, then pages, as the real repositories do.
struct FakeWritingReposities {
    // The links set in the constructor are raw pointers and own nothing. A test that keeps only
    // notebooks must also keep stories and pages alive, or a later deletion follows a dangling
    // pointer. Copies of this struct share the same three repositories.
    std::shared_ptr<FakePageReposity> pages = std::make_shared<FakePageReposity>();
    std::shared_ptr<FakeStoryReposity> stories = std::make_shared<FakeStoryReposity>();
    std::shared_ptr<FakeNotebookReposity> notebooks = std::make_shared<FakeNotebookReposity>();

    FakeWritingReposities()
    {
        stories->pages = pages.get();
        notebooks->stories = stories.get();
    }
};
