// The channel operations of the sync repository: connect, pull and push over the
// socket.io client. The sync-log operations are in sync_reposity_impl.cpp.
#include "data/reposities/sync_reposity_impl.h"

#include "data/datasources/remote/sync_client.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"

namespace {

// Appends {"created": [...], "updated": [...], "deleted": [ids]}, in this order, each
// item written as its model's JSON and let go once written: the document of a push of
// thousands of pages is written piece by piece, never held as a tree.
template <class T, class ToJson>
void appendChangeDocument(QByteArray &out, SyncChange<T> &change, ToJson toJson)
{
    const auto appendItems = [&](QList<T> &items) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ',';
            out += toJson(items.at(i)).toJson();
        }
        items = QList<T>();
    };
    out += R"({"created":[)";
    appendItems(change.created);
    out += R"(],"updated":[)";
    appendItems(change.updated);
    out += R"(],"deleted":[)";
    for (qsizetype i = 0; i < change.deleted.size(); ++i) {
        if (i > 0)
            out += ',';
        out += OrderedJson(change.deleted.at(i)).toJson();
    }
    out += "]}";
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
    QByteArray changes;
    changes += R"({"notebooks":)";
    appendChangeDocument(changes, notebooks, NotebookModel::toJson);
    changes += R"(,"stories":)";
    appendChangeDocument(changes, stories, StoryModel::toJson);
    changes += R"(,"pages":)";
    appendChangeDocument(changes, pages, PageModel::toJson);
    changes += '}';
    client_->push(std::move(changes), lastPulledAt, std::move(userId));
    co_return;
}
