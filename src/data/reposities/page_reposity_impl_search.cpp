// Search, the recycle bin, recent pages and the page endpoints of the service.
#include "data/reposities/page_reposity_impl.h"

#include "core/utils/logger.h"
#include "data/core/json_reader.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/remote/api_response_model.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/models/page_model.h"
#include "data/reposities/writing_item_store.h"

#include <QHash>

namespace {

// Search and the recent pages see plain pages only: no groups, links or drafts.
const QString liveOwnPages = QStringLiteral(R"(WHERE "type" = 0 AND "status" = 0 AND "author" = ?1)");

// The keyword is bound, never part of the SQL, and contains (the store connection's own
// byte search, see SqliteDatabase) matches it literally: "%" and "_" are plain characters,
// and case and every other code point must match exactly.
const QString searchClause = QStringLiteral(
    R"(WHERE "type" = 0 AND "status" = 0 AND "author" = ?1 AND (contains("title", ?2) OR contains("content", ?2))
       ORDER BY "store_id")");

const QString trashedOwnPages = QStringLiteral(R"(WHERE "type" = 0 AND "status" = -1 AND "author" = ?1)");

void markRestored(Page &page, const DateTime &now)
{
    page.status = 0;
    page.syncStatus = SyncItemStatus::updated;
    page.updated = now;
}

} // namespace

QCoro::Task<DataResponse<DataListResult<Page>>> PageReposityImpl::search(PageListParams params)
{
    const QString keyword = params.keyword.trimmed();
    // Nothing to look for finds nothing (the search screen never asks so).
    if (keyword.isEmpty())
        co_return DataResponse<DataListResult<Page>>::ok({});
    DataListResult<Page> result = store_.readTxn([&] {
        // One pass over the texts: the ids of every match give the total, and only the
        // requested slice is read whole.
        const QList<QString> ids = store_.pages().findIds(searchClause, {params.userId, keyword});
        const qsizetype offset = std::max(0, params.offset);
        const qsizetype limit = std::max(0, params.limit);
        DataListResult<Page> found;
        found.total = int(ids.size());
        if (offset < ids.size()) {
            for (const std::optional<Page> &page : store_.pages().getAllById(ids.mid(offset, limit)))
                if (page)
                    found.items.append(*page);
        }
        return found;
    });
    co_return DataResponse<DataListResult<Page>>::ok(std::move(result));
}

QCoro::Task<DataResponse<DataListResult<Page>>> PageReposityImpl::getRestorePageList(PageListParams params)
{
    DataListResult<Page> result = store_.readTxn([&] {
        DataListResult<Page> bin;
        bin.total = int(store_.pages().count(trashedOwnPages, {params.userId}));
        bin.items = store_.pages().findAll(trashedOwnPages + QStringLiteral(R"( ORDER BY "updated" DESC, "store_id"
                                                                              LIMIT ?2 OFFSET ?3)"),
                                           {params.userId, std::max(0, params.limit), std::max(0, params.offset)});
        if (bin.items.isEmpty())
            return bin;
        // The bin shows each page's story title: one lookup of the stories of the slice.
        QList<QString> storyIds;
        for (const Page &page : bin.items)
            if (page.story && !page.story->id.isEmpty())
                storyIds.append(page.story->id);
        QHash<QString, Story> stories;
        for (const Story &story : store_.stories().findAll(WritingItemStore::idInList,
                                                           {WritingItemStore::distinct(storyIds)}))
            stories.insert(story.id, story);
        for (Page &page : bin.items) {
            if (!page.story)
                continue;
            const auto stored = stories.constFind(page.story->id);
            if (stored != stories.cend())
                page.story = *stored;
        }
        return bin;
    });
    co_return DataResponse<DataListResult<Page>>::ok(std::move(result));
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::restore(QString pageId)
{
    const bool restored = store_.writeTxn([&] {
        std::optional<Page> page = store_.pages().getById(pageId);
        if (!page)
            return false;
        const DateTime now = DateTime::now();
        markRestored(*page, now);
        store_.pages().put(*page);
        // A child page lives under its group: with the group still in the bin the restored
        // page would be in no list of the tree (and emptying the bin would orphan it), so
        // the group comes back with it. Its other children stay in the bin.
        if (page->parent && !page->parent->id.isEmpty()) {
            std::optional<Page> parent = store_.pages().getById(page->parent->id);
            if (parent && parent->status == -1) {
                markRestored(*parent, now);
                store_.pages().put(*parent);
            }
        }
        return true;
    });
    co_return WritingItemStore::flag(restored);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::clearRestorePageList(QString userId)
{
    // Every type: trashed groups go too.
    const QList<QString> ids = store_.pages().findIds(
        QStringLiteral(R"(WHERE "status" = -1 AND "author" = ?1 ORDER BY "store_id")"), {userId});
    co_return co_await deleteMany(ids, false);
}

QCoro::Task<DataResponse<Page>> PageReposityImpl::getUserRecentPage(QString userId)
{
    // The newest page is chosen by its id alone and then read: sorting whole rows would
    // copy a long page's text through the database's sorter.
    const QList<QString> ids =
        store_.pages().findIds(liveOwnPages + QStringLiteral(R"( ORDER BY "updated" DESC, "store_id" LIMIT 1)"), {userId});
    std::optional<Page> recent = ids.isEmpty() ? std::nullopt : store_.pages().getById(ids.first());
    if (!recent)
        co_return DataResponse<Page>::ok();
    co_return DataResponse<Page>::ok(std::move(*recent));
}

QCoro::Task<DataResponse<QList<Page>>> PageReposityImpl::getUserRecentPageList(QString userId)
{
    co_return DataResponse<QList<Page>>::ok(store_.pages().findAll(
        liveOwnPages + QStringLiteral(R"( ORDER BY "updated" DESC, "store_id" LIMIT ?2)"),
        {userId, recentPageCount}));
}

QCoro::Task<DataResponse<Page>> PageReposityImpl::fetchPage(QString pageId)
{
    ApiResult<Page> result = co_await client_->get(pageId);
    co_return ApiResponseModel<Page>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<Page>> PageReposityImpl::syncLocal(QString pageId)
{
    const std::optional<Page> stored = store_.pages().getById(pageId);
    if (!stored)
        co_return DataResponse<Page>::fail();
    // Only the text travels; every other field stays at a new record's defaults.
    Page upload;
    upload.title = stored->title;
    upload.content = stored->content;
    const ApiResult<bool> result = co_await client_->syncLocal(pageId, upload);
    const bool accepted = result.data.value_or(false);
    co_return DataResponse<Page>{accepted, nullptr, *stored};
}

QCoro::Task<DataResponse<DataListResult<Page>>> PageReposityImpl::getListByStorySync(PageListParams params)
{
    DataListResult<Page> slice;
    try {
        const ApiResult<QJsonValue> result =
            co_await client_->getListByStorySync(params.storyId, params.offset, params.limit);
        const QJsonValue body = result.data.value_or(QJsonValue());
        const QJsonObject data = JsonReader::toObject(body.toObject().value(QStringLiteral("data")),
                                                      QStringLiteral("pages-full-data.data"));
        const JsonReader reader(data, QStringLiteral("pages-full-data.data"));
        QList<Page> pages;
        if (const std::optional<QJsonArray> list = reader.array("list")) {
            pages.reserve(list->size());
            for (const QJsonValue &item : *list)
                pages.append(PageModel::fromJson(JsonReader::toObject(item, reader.where("list"))));
        }
        slice.items = std::move(pages);
        slice.total = reader.integer<int>("total");
    } catch (const std::exception &e) {
        // The first synchronisation goes on with the next slice; a transport failure was
        // reported by the client already.
        Logger::info(QStringLiteral("Reading a story's pages from the service failed: %1").arg(QString::fromUtf8(e.what())));
        slice = {};
    }
    co_return DataResponse<DataListResult<Page>>::ok(std::move(slice));
}
