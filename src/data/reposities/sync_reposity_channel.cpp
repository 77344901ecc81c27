// The channel operations of the sync repository: connect, pull and push over the
// socket.io client. The sync-log operations are in sync_reposity_impl.cpp.
#include "data/reposities/sync_reposity_impl.h"

#include "data/datasources/remote/sync_client.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"

namespace {

// {"created": [...], "updated": [...], "deleted": [ids]}, in this order.
template <class T, class ToJson>
OrderedJsonObject changeDocument(const SyncChange<T> &change, ToJson toJson)
{
    OrderedJsonArray created;
    for (const T &item : change.created)
        created.append(toJson(item));
    OrderedJsonArray updated;
    for (const T &item : change.updated)
        updated.append(toJson(item));
    OrderedJsonArray deleted;
    for (const QString &id : change.deleted)
        deleted.append(id);
    return OrderedJsonObject{
        {QStringLiteral("created"), created},
        {QStringLiteral("updated"), updated},
        {QStringLiteral("deleted"), deleted},
    };
}

} // namespace

QCoro::Task<DataResponse<std::shared_ptr<SyncSocket>>> SyncReposityImpl::connect(MessageHandler onPulled,
                                                                                 QString userId,
                                                                                 MessageHandler onPushed)
{
    auto socket = co_await client_->start(std::move(onPulled), std::move(onPushed), std::move(userId));
    co_return DataResponse<std::shared_ptr<SyncSocket>>::ok(std::move(socket));
}

QCoro::Task<void> SyncReposityImpl::pull(qint64 lastPulledAt, QString schemaVersion, QString userId)
{
    client_->pull(lastPulledAt, std::move(schemaVersion), std::move(userId));
    co_return;
}

QCoro::Task<void> SyncReposityImpl::push(qint64 lastPulledAt, SyncChange<Notebook> notebooks, SyncChange<Page> pages,
                                         SyncChange<Story> stories, QString userId)
{
    // The arguments come notebooks, pages, stories; the document is notebooks, stories, pages.
    OrderedJsonObject changes{
        {QStringLiteral("notebooks"), changeDocument(notebooks, NotebookModel::toJson)},
        {QStringLiteral("stories"), changeDocument(stories, StoryModel::toJson)},
        {QStringLiteral("pages"), changeDocument(pages, PageModel::toJson)},
    };
    client_->push(std::move(changes), lastPulledAt, std::move(userId));
    co_return;
}
