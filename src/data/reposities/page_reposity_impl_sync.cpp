// The bulk operations of synchronisation: each call is one write transaction.
#include "data/reposities/page_reposity_impl.h"

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/reposities/writing_item_store.h"

namespace {
// The merge bases stay on this machine: a push neither sends nor needs them.
const QStringList mergeBaseColumns{QStringLiteral("syncedContent"), QStringLiteral("syncedTitle"),
                                   QStringLiteral("pushBaseContent"), QStringLiteral("pushBaseTitle"),
                                   QStringLiteral("pushBaseAt")};
} // namespace

QList<Page> PageReposityImpl::getListFromJson(const QJsonArray &items)
{
    return WritingItemStore::listFromJson(items, &PageModel::fromJson, QStringLiteral("Page"));
}

QCoro::Task<DataResponse<Page>> PageReposityImpl::get(QString id)
{
    co_return WritingItemStore::get(store_.pages(), id);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::createMany(QList<Page> items)
{
    store_.writeTxn([&] {
        for (Page &page : items) {
            if (page.id.isEmpty())
                page.id = ObjectId::generate();
            const DateTime now = DateTime::now();
            page.created = now;
            page.updated = now;
            page.title = page.title.trimmed();
            // Counted inside the transaction, so pages put earlier by this call count.
            if (page.order == -1)
                page.order = _getOrder(page.story ? page.story->id : QString());
            store_.pages().put(page);
        }
    });
    co_return DataResponse<bool>::ok(true);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::updateMany(QList<Page> items)
{
    const auto isStored = [](const auto &collection, const QString &id) {
        return collection.count(QStringLiteral(R"(WHERE "id" = ?1)"), {id}) > 0;
    };
    store_.writeTxn([&] {
        for (const Page &page : items) {
            std::optional<Page> stored = store_.pages().getById(page.id);
            if (!stored)
                continue;
            stored->content = page.content;
            stored->status = page.status;
            stored->title = page.title.trimmed();
            stored->syncStatus = page.syncStatus;
            stored->order = page.order;
            // The base of later merges, when the engine gives one; the base of this
            // machine's pushes goes with it, as given (none: there is none now).
            if (page.syncedContent)
                stored->syncedContent = page.syncedContent;
            if (page.syncedTitle)
                stored->syncedTitle = page.syncedTitle;
            if (page.syncedContent || page.syncedTitle) {
                stored->pushBaseContent = page.pushBaseContent;
                stored->pushBaseTitle = page.pushBaseTitle;
                stored->pushBaseAt = page.pushBaseAt;
            }
            // A move to another story is taken only when that story is stored here.
            if (page.story) {
                const QString storedStoryId = stored->story ? stored->story->id : QString();
                if (page.story->id != storedStoryId && isStored(store_.stories(), page.story->id))
                    stored->story = StoryModel::placeholder(page.story->id);
            }
            // No parent makes the page top-level; a parent that is not stored here is not taken.
            if (!page.parent) {
                stored->parent.reset();
            } else {
                const QString storedParentId = stored->parent ? stored->parent->id : QString();
                if (page.parent->id != storedParentId && isStored(store_.pages(), page.parent->id))
                    stored->parent = PageModel::placeholder(page.parent->id);
            }
            stored->updated = DateTime::now();
            store_.pages().put(*stored);
            _updateVersion(*stored, std::nullopt);
        }
    });
    co_return DataResponse<bool>::ok(true);
}

QCoro::Task<DataResponse<QList<Page>>> PageReposityImpl::getCreatedListForSync(QString userId)
{
    co_return WritingItemStore::listForSync(store_.pages(), userId, SyncItemStatus::created, mergeBaseColumns);
}

QCoro::Task<DataResponse<QList<Page>>> PageReposityImpl::getUpdatedListForSync(QString userId)
{
    co_return WritingItemStore::listForSync(store_.pages(), userId, SyncItemStatus::updated, mergeBaseColumns);
}

QCoro::Task<DataResponse<QList<QString>>> PageReposityImpl::getDeletedListForSync(QString userId)
{
    co_return WritingItemStore::deletedIdsForSync(store_.pages(), userId);
}
