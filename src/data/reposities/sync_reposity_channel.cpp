// The channel operations of the sync repository: connect, pull and push over the
// socket.io client. The sync-log operations are in sync_reposity_impl.cpp.
#include "data/reposities/sync_reposity_impl.h"

#include "data/datasources/remote/sync_client.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"

#include <QCoroFuture>

namespace {

// Writes {"created": [...], "updated": [...], "deleted": [ids]}, in this order, each item
// as its model's JSON. An item's texts go as soon as it is written (when the list is not
// shared), so that a push of thousands of pages is not held twice.
template <class T, class ToJson>
void writeChangeDocument(const SyncClient::TextSink &write, SyncChange<T> &change, ToJson toJson)
{
    const auto writeItems = [&](QList<T> &items) {
        const bool owned = items.isDetached();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                write(",");
            write(toJson(std::as_const(items)[i]).toJson());
            if (owned)
                items[i] = T();
        }
        items = QList<T>();
    };
    write(R"({"created":[)");
    writeItems(change.created);
    write(R"(],"updated":[)");
    writeItems(change.updated);
    write(R"(],"deleted":[)");
    for (qsizetype i = 0; i < change.deleted.size(); ++i) {
        if (i > 0)
            write(",");
        write(OrderedJson(change.deleted.at(i)).toJson());
    }
    write("]}");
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
    // Written on a worker thread: the writer owns the changes, and the models' JSON is a
    // function of them alone. The arguments come notebooks, pages, stories; the document
    // is notebooks, stories, pages.
    SyncClient::ChangesWriter writeChanges = [notebooks = std::move(notebooks), stories = std::move(stories),
                                              pages = std::move(pages)](const SyncClient::TextSink &write) mutable {
        write(R"({"notebooks":)");
        writeChangeDocument(write, notebooks, NotebookModel::toJson);
        write(R"(,"stories":)");
        writeChangeDocument(write, stories, StoryModel::toJson);
        write(R"(,"pages":)");
        writeChangeDocument(write, pages, PageModel::toJson);
        write("}");
    };
    const QFuture<void> sent = client_->push(std::move(writeChanges), lastPulledAt, std::move(userId));
    co_await sent;
}
