/*
 * Stores stories in the local object store and keeps their pages in step when stories are deleted.
 * Reads go straight to the store, while a change runs in a write transaction that loads the stored
 * record, copies chosen fields onto it and puts it back. Deletion has two stages: the stories go
 * first, and once that has succeeded the page repository is asked to delete their pages. The bulk
 * methods serve synchronisation, and the sync status written with a story is what the lists for
 * sync are later asked by.
 */
#include "data/reposities/story_reposity_impl.h"

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/models/story_model.h"
#include "data/reposities/writing_item_store.h"

namespace {

// A story without a notebook gives "", the same value _getOrder takes for the default notebook.
QString notebookIdOf(const Story &story)
{
    return story.notebook ? story.notebook->id : QString();
}

} // namespace

// Both references are kept, not owned, so the page repository and the store must outlive this
// object.
StoryReposityImpl::StoryReposityImpl(PageReposity &pages, ObjectStoreDataSource &store,
                                     std::shared_ptr<FileDialogs> dialogs)
    : pages_(pages), store_(store), exporter_(std::move(dialogs))
{
}

// The next place is the number of live stories in the notebook, counting from 0: with three live
// stories the new one gets 3. Stories with another status are not counted.
int StoryReposityImpl::_getOrder(const QString &notebookId) const
{
    // The default notebook may be stored as NULL or as "", and in SQL a comparison with '' does
    // not match NULL, so both are tested.
    if (notebookId.isEmpty()) {
        return int(store_.stories().count(
            QStringLiteral(R"(WHERE "status" = 0 AND ("notebook" IS NULL OR "notebook" = ''))"), {}));
    }
    return int(store_.stories().count(QStringLiteral(R"(WHERE "status" = 0 AND "notebook" = ?1)"), {notebookId}));
}

QCoro::Task<DataResponse<Story>> StoryReposityImpl::create(Story story)
{
    const DateTime now = DateTime::now();
    if (story.id.isEmpty())
        story.id = ObjectId::generate();
    if (!story.emojiIcon)
        story.emojiIcon = defaultEmojiIcon;
    story.created = now;
    story.updated = now;
    story.title = story.title.trimmed();
    // An order of -1 asks for a place at the end; another value is kept. The count runs before the
    // put, so the story does not count itself.
    if (story.order == -1)
        story.order = _getOrder(notebookIdOf(story));
    // The stored record holds no pages, so the story answered as stored has none either.
    story.pages.reset();
    store_.writeTxn([&] { store_.stories().put(story); });
    co_return DataResponse<Story>::ok(std::move(story));
}

QCoro::Task<DataResponse<bool>> StoryReposityImpl::update(Story story)
{
    // Reading and writing in one transaction keeps another write from slipping in between. An
    // unknown id gives false and creates nothing.
    const bool written = store_.writeTxn([&] {
        std::optional<Story> stored = store_.stories().getById(story.id);
        if (!stored)
            return false;
        stored->status = story.status;
        stored->title = story.title.trimmed();
        // A story given without an icon goes back to the default one; the stored icon is not kept.
        stored->emojiIcon = story.emojiIcon.value_or(defaultEmojiIcon);
        stored->updated = DateTime::now();
        stored->syncStatus = story.syncStatus;
        store_.stories().put(*stored);
        return true;
    });
    co_return WritingItemStore::flag(written);
}

// The pages are touched after the story's own transaction has returned true, and the answer
// reports on the story alone. An empty id succeeds without touching the store.
QCoro::Task<DataResponse<bool>> StoryReposityImpl::delete_(QString id, bool isSoftDelete)
{
    if (id.isEmpty())
        co_return WritingItemStore::flag(true);
    const bool deleted =
        store_.writeTxn([&] { return WritingItemStore::deleteOne(store_.stories(), id, isSoftDelete); });
    if (deleted) {
        const QList<QString> storyIds{id};
        co_await pages_.deleteByStories(storyIds, isSoftDelete);
    }
    co_return WritingItemStore::flag(deleted);
}

QCoro::Task<DataResponse<bool>> StoryReposityImpl::deleteByNotebook(QString notebookId, bool isSoftDelete)
{
    // The default notebook is no record: its stories are never deleted as a notebook's.
    if (notebookId.isEmpty())
        co_return WritingItemStore::flag(true);
    // There is no filter on status, so stories already in the recycle bin are included.
    const QList<QString> ids =
        store_.stories().findIds(QStringLiteral(R"(WHERE "notebook" = ?1 ORDER BY "store_id")"), {notebookId});
    co_return co_await deleteMany(ids, isSoftDelete);
}

QCoro::Task<DataResponse<bool>> StoryReposityImpl::deleteMany(QList<QString> ids, bool isSoftDelete)
{
    // Repeated ids are dropped first, so the store and the page repository get the same list
    // without duplicates.
    const QList<QString> unique = WritingItemStore::distinct(ids);
    const bool deleted = WritingItemStore::deleteMany(store_, store_.stories(), unique, isSoftDelete);
    // The pages follow in a transaction of their own, only when every story went.
    if (deleted && !unique.isEmpty())
        co_await pages_.deleteByStories(unique, isSoftDelete);
    co_return WritingItemStore::flag(deleted);
}

QCoro::Task<DataResponse<QList<Story>>> StoryReposityImpl::getListByNotebook(QString notebookId)
{
    co_return DataResponse<QList<Story>>::ok(WritingItemStore::liveStoriesWithNotebook(store_, notebookId));
}

QCoro::Task<DataResponse<QList<Story>>> StoryReposityImpl::getListByDefaultNotebook(QString userId)
{
    // The empty id stands for the default notebook, which has no record of its own, so the user is
    // passed as well.
    co_return DataResponse<QList<Story>>::ok(WritingItemStore::liveStoriesOfNotebook(store_, QString(), userId));
}

QCoro::Task<DataResponse<Story>> StoryReposityImpl::getUserRecentStory(QString userId)
{
    // Equal update times are settled by "store_id", so the same story is chosen on repeated calls.
    std::optional<Story> recent = store_.stories().findFirst(
        QStringLiteral(R"(WHERE "status" = 0 AND "author" = ?1 ORDER BY "updated" DESC, "store_id")"), {userId});
    // Having no live story is still a success, answered without one.
    if (!recent)
        co_return DataResponse<Story>::ok();
    co_return DataResponse<Story>::ok(std::move(*recent));
}

QCoro::Task<DataResponse<bool>> StoryReposityImpl::export_(QString storyId)
{
    // The exporter gets its data through these two callbacks. They capture this, so the repository
    // must live until the export has finished.
    co_return co_await exporter_.exportStory(
        storyId, [this](const QString &id) { return store_.stories().getById(id); },
        [this](const QString &id) { return WritingItemStore::pagesOfStory(store_, id); });
}

QList<Story> StoryReposityImpl::getListFromJson(const QJsonArray &items)
{
    return WritingItemStore::listFromJson(items, &StoryModel::fromJson, QStringLiteral("Story"));
}

QCoro::Task<DataResponse<Story>> StoryReposityImpl::get(QString id)
{
    co_return WritingItemStore::get(store_.stories(), id);
}

// The whole batch shares one transaction. Two live stories with order -1, added to a notebook that
// holds two live ones, get 2 and 3.
QCoro::Task<DataResponse<bool>> StoryReposityImpl::createMany(QList<Story> items)
{
    store_.writeTxn([&] {
        for (Story &story : items) {
            if (story.id.isEmpty())
                story.id = ObjectId::generate();
            if (!story.emojiIcon)
                story.emojiIcon = defaultEmojiIcon;
            const DateTime now = DateTime::now();
            story.created = now;
            story.updated = now;
            story.title = story.title.trimmed();
            // Counted inside the transaction, so stories put earlier by this call count.
            if (story.order == -1)
                story.order = _getOrder(notebookIdOf(story));
            store_.stories().put(story);
        }
    });
    co_return DataResponse<bool>::ok(true);
}

// Ids not stored here are skipped and the answer is still true. Unlike update, this also takes
// over the order.
QCoro::Task<DataResponse<bool>> StoryReposityImpl::updateMany(QList<Story> items)
{
    store_.writeTxn([&] {
        for (const Story &story : items) {
            std::optional<Story> stored = store_.stories().getById(story.id);
            if (!stored)
                continue;
            // The notebook stays: a story moved elsewhere on the server stays in its local notebook.
            stored->status = story.status;
            stored->title = story.title.trimmed();
            stored->emojiIcon = story.emojiIcon.value_or(defaultEmojiIcon);
            stored->syncStatus = story.syncStatus;
            stored->order = story.order;
            // The time of this write is stored, not the one that came with the item.
            stored->updated = DateTime::now();
            store_.stories().put(*stored);
        }
    });
    co_return DataResponse<bool>::ok(true);
}

QCoro::Task<DataResponse<QList<Story>>> StoryReposityImpl::getCreatedListForSync(QString userId)
{
    co_return WritingItemStore::listForSync(store_.stories(), userId, SyncItemStatus::created);
}

QCoro::Task<DataResponse<QList<Story>>> StoryReposityImpl::getUpdatedListForSync(QString userId)
{
    co_return WritingItemStore::listForSync(store_.stories(), userId, SyncItemStatus::updated);
}

QCoro::Task<DataResponse<QList<QString>>> StoryReposityImpl::getDeletedListForSync(QString userId)
{
    co_return WritingItemStore::deletedIdsForSync(store_.stories(), userId);
}
