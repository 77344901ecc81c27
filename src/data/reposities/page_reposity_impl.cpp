// Creating, saving and deleting pages, their versions and the two tree lists.
#include "data/reposities/page_reposity_impl.h"

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/reposities/writing_item_store.h"


namespace {

const QString topLevelOfStory = QStringLiteral(
    R"(WHERE "status" = 0 AND "story" = ?1 AND ("parent" IS NULL OR "parent" = '') ORDER BY "order" ASC, "store_id")");

// What the tree's lists leave unread: a long page's text would be read and converted
// for a title.
const QStringList treeListLeavesOut{QStringLiteral("content"),         QStringLiteral("syncedContent"),
                                    QStringLiteral("syncedTitle"),     QStringLiteral("pushBaseContent"),
                                    QStringLiteral("pushBaseTitle")};

QString storyIdOf(const Page &page)
{
    return page.story ? page.story->id : QString();
}

} // namespace

PageReposityImpl::PageReposityImpl(ObjectStoreDataSource &store, std::shared_ptr<PageClient> client,
                                   std::shared_ptr<FileDialogs> dialogs)
    : store_(store), client_(std::move(client)), exporter_(std::move(dialogs))
{
}

int PageReposityImpl::_getOrder(const QString &storyId) const
{
    return int(store_.pages().count(
        QStringLiteral(R"(WHERE "status" = 0 AND "story" = ?1 AND ("parent" IS NULL OR "parent" = ''))"),
        {storyId}));
}

bool PageReposityImpl::_isVersionDue(const QString &pageId, const QString &content,
                                     const std::optional<DateTime> &updated, std::optional<qint64> snapshotInterval) const
{
    if (content.isEmpty())
        return false;
    std::optional<qint64> newestCreatedMs;
    {
        // Only the newest time: reading whole versions would load every snapshot's text
        // on each save.
        SqliteStatement statement = store_.store().database().prepare(
            QStringLiteral(R"(SELECT MAX("created") FROM "PageVersion" WHERE "pageId" = ?1)"));
        statement.bind(1, pageId);
        if (statement.step()) {
            if (const std::optional<qint64> newest = statement.optionalInt64(0))
                newestCreatedMs = DateTime::fromMicrosecondsSinceEpoch(*newest).millisecondsSinceEpoch();
        }
    }
    // The first version is always taken, whatever the interval.
    if (!newestCreatedMs)
        return true;
    const qint64 updatedMs = updated ? updated->millisecondsSinceEpoch() : 0;
    return updatedMs - *newestCreatedMs >= snapshotInterval.value_or(defaultSnapshotInterval);
}

void PageReposityImpl::_takeVersion(const Page &stored) const
{
    const qint64 versions = store_.pageVersions().count(QStringLiteral(R"(WHERE "pageId" = ?1)"), {stored.id});
    _putVersion(stored.id, stored.title, stored.content, versions);
}

void PageReposityImpl::_putVersion(const QString &pageId, const QString &title, const QString &content,
                                   qint64 versions) const
{
    const DateTime now = DateTime::now();
    if (versions >= maxVersions) {
        const QList<QString> oldest = store_.pageVersions().findIds(
            QStringLiteral(R"(WHERE "pageId" = ?1 ORDER BY "created" ASC, "store_id" LIMIT 1)"), {pageId});
        if (!oldest.isEmpty())
            store_.pageVersions().deleteById(oldest.first());
    }
    PageVersion version;
    version.id = ObjectId::generate();
    version.pageId = pageId;
    version.created = now;
    version.updated = now;
    version.title = title;
    version.content = content;
    store_.pageVersions().put(version);
}

void PageReposityImpl::_updateVersion(const Page &stored, std::optional<qint64> snapshotInterval) const
{
    if (_isVersionDue(stored.id, stored.content, stored.updated, snapshotInterval))
        _takeVersion(stored);
}

QCoro::Task<DataResponse<Page>> PageReposityImpl::create(Page page)
{
    const DateTime now = DateTime::now();
    if (page.id.isEmpty())
        page.id = ObjectId::generate();
    page.created = now;
    page.updated = now;
    page.title = page.title.trimmed();
    if (page.order == -1)
        page.order = _getOrder(storyIdOf(page));
    store_.writeTxn([&] { store_.pages().put(page); });
    co_return DataResponse<Page>::ok(std::move(page));
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::update(Page page, std::optional<qint64> snapshotInterval)
{
    const bool written = store_.writeTxn([&] {
        PageContentJournal &journal = store_.pageJournal();
        // The author has moved on from the page saved before: its record gets its text now.
        journal.closeAllExcept(page.id);
        const std::optional<PageContentJournal::Head> stored = journal.open(page.id);
        if (!stored)
            return false;
        PageContentJournal::Fields fields;
        fields.title = page.title.trimmed();
        fields.updated = DateTime::now();
        // A page the server has never seen stays `created`, so the push still creates it.
        fields.syncStatus =
            stored->syncStatus == SyncItemStatus::created ? SyncItemStatus::created : page.syncStatus;
        // A page that becomes synced holds the server's text (downloaded, or sent by
        // hand): the base of later merges as well.
        const bool serversText =
            fields.syncStatus == SyncItemStatus::synced && stored->syncStatus != SyncItemStatus::synced;
        if (page.status != stored->status || serversText) {
            // The journal carries no status (the tree's lists select by it) nor the merge
            // base: the whole record.
            std::optional<Page> whole = store_.pages().getById(page.id);
            whole->content = page.content;
            whole->status = page.status;
            whole->title = fields.title;
            whole->updated = fields.updated;
            whole->syncStatus = fields.syncStatus;
            if (serversText) {
                whole->syncedTitle = whole->title;
                whole->syncedContent = whole->content;
            }
            store_.pages().put(*whole);
            _updateVersion(*whole, snapshotInterval);
            return true;
        }
        // A snapshot is taken from the whole page, so its save rewrites the record.
        const bool versionDue = _isVersionDue(page.id, page.content, fields.updated, snapshotInterval);
        journal.save(page.id, page.content, fields,
                     versionDue ? PageContentJournal::Write::record : PageContentJournal::Write::journal);
        if (versionDue) {
            Page saved = page;
            saved.title = fields.title;
            saved.updated = fields.updated;
            _takeVersion(saved);
        }
        return true;
    });
    co_return WritingItemStore::flag(written);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::delete_(QString id, bool isSoftDelete)
{
    if (id.isEmpty())
        co_return WritingItemStore::flag(true);
    const bool deleted =
        store_.writeTxn([&] { return WritingItemStore::deleteOne(store_.pages(), id, isSoftDelete); });
    if (deleted) {
        // Only the direct children: the tree has two levels.
        const QList<QString> children =
            store_.pages().findIds(QStringLiteral(R"(WHERE "parent" = ?1 ORDER BY "store_id")"), {id});
        co_await deleteMany(children, isSoftDelete);
    }
    co_return WritingItemStore::flag(deleted);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::deleteByStories(QList<QString> storyIds, bool isSoftDelete)
{
    QList<QString> ids = WritingItemStore::distinct(storyIds);
    ids.removeAll(QString());
    if (ids.isEmpty())
        co_return WritingItemStore::flag(true);
    const QList<QString> pageIds = store_.pages().findIds(
        QStringLiteral(R"(WHERE "story" IN (SELECT value FROM json_each(?1)) ORDER BY "store_id")"), {ids});
    co_return co_await deleteMany(pageIds, isSoftDelete);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::deleteMany(QList<QString> ids, bool isSoftDelete)
{
    co_return WritingItemStore::flag(WritingItemStore::deleteMany(store_, store_.pages(), ids, isSoftDelete));
}

QCoro::Task<DataResponse<QList<Page>>> PageReposityImpl::getListByStory(PageListParams params)
{
    co_return DataResponse<QList<Page>>::ok(
        store_.pages().findAll(topLevelOfStory, {params.storyId}, treeListLeavesOut));
}

QCoro::Task<DataResponse<QList<Page>>> PageReposityImpl::getListByParent(PageListParams params)
{
    // "" is how a top-level page stores its missing parent: no page is the child of "".
    if (params.parentId.isEmpty())
        co_return DataResponse<QList<Page>>::ok({});
    co_return DataResponse<QList<Page>>::ok(store_.pages().findAll(
        QStringLiteral(R"(WHERE "status" = 0 AND "parent" = ?1 ORDER BY "order" ASC, "store_id")"),
        {params.parentId}, treeListLeavesOut));
}

QCoro::Task<DataResponse<QList<PageVersion>>> PageReposityImpl::getVersionList(QString pageId)
{
    co_return DataResponse<QList<PageVersion>>::ok(store_.pageVersions().findAll(
        QStringLiteral(R"(WHERE "pageId" = ?1 ORDER BY "created" DESC, "store_id")"), {pageId}));
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::addVersion(QString pageId, QString title, QString content)
{
    const bool stored = store_.writeTxn([&] {
        if (store_.pages().count(QStringLiteral(R"(WHERE "id" = ?1)"), {pageId}) == 0)
            return false;
        const QString trimmed = title.trimmed();
        // An empty text is kept only for a title the page does not have (a title both
        // devices changed, on a page without text): nothing else would hold it.
        if (content.isEmpty()) {
            const std::optional<Page> page = store_.pages().getById(pageId);
            if (trimmed.isEmpty() || !page || page->title.trimmed() == trimmed)
                return true;
        }
        // A text that comes again (the same answer applied twice) is kept once.
        const std::optional<PageVersion> newest = store_.pageVersions().findFirst(
            QStringLiteral(R"(WHERE "pageId" = ?1 ORDER BY "created" DESC, "store_id" DESC)"), {pageId});
        if (newest && newest->title == trimmed && newest->content == content)
            return true;
        const qint64 versions = store_.pageVersions().count(QStringLiteral(R"(WHERE "pageId" = ?1)"), {pageId});
        _putVersion(pageId, trimmed, content, versions);
        return true;
    });
    co_return WritingItemStore::flag(stored);
}

QCoro::Task<DataResponse<bool>> PageReposityImpl::export_(QString pageId)
{
    co_return co_await exporter_.exportPage(pageId, [this](const QString &id) {
        // Exports read whole records.
        store_.pageJournal().foldPending();
        return store_.pages().getById(id);
    });
}
