#pragma once

#include "data/datasources/local/writing_exporter.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

class FileDialogs;
class ObjectStoreDataSource;
class PageClient;

// Pages and their versions in the local store, the page endpoints of the service, and
// the export of a page as a Markdown file.
//
// A page is live with status 0 and in the recycle bin with -1; the tree has two levels
// (top-level pages of a story, whose parent is absent or "", and the direct children of
// a group). Saving a page's text also keeps snapshots: at most maxVersions per page, a
// new one when the newest is at least one snapshot interval old. A save writes only the
// changed range of the text to the store's page journal (PageContentJournal); the page's
// record is rewritten from it when a snapshot is taken, before an export and whenever
// the journal says.
class PageReposityImpl final : public PageReposity {
public:
    static constexpr int maxVersions = 50;
    static constexpr int recentPageCount = 10;

    // client serves fetchPage, syncLocal and getListByStorySync; dialogs the export.
    PageReposityImpl(ObjectStoreDataSource &store, std::shared_ptr<PageClient> client,
                     std::shared_ptr<FileDialogs> dialogs);

    QCoro::Task<DataResponse<Page>> create(Page page) override;
    QCoro::Task<DataResponse<bool>> update(Page page, std::optional<qint64> snapshotInterval = std::nullopt) override;
    QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) override;
    QCoro::Task<DataResponse<bool>> deleteByStories(QList<QString> storyIds, bool isSoftDelete) override;
    QCoro::Task<DataResponse<QList<Page>>> getListByStory(PageListParams params) override;
    QCoro::Task<DataResponse<QList<Page>>> getListByParent(PageListParams params) override;

    QCoro::Task<DataResponse<DataListResult<Page>>> search(PageListParams params) override;
    QCoro::Task<DataResponse<DataListResult<Page>>> getRestorePageList(PageListParams params) override;
    QCoro::Task<DataResponse<bool>> restore(QString pageId) override;
    QCoro::Task<DataResponse<bool>> clearRestorePageList(QString userId) override;
    QCoro::Task<DataResponse<Page>> getUserRecentPage(QString userId) override;
    QCoro::Task<DataResponse<QList<Page>>> getUserRecentPageList(QString userId) override;
    QCoro::Task<DataResponse<QList<PageVersion>>> getVersionList(QString pageId) override;
    QCoro::Task<DataResponse<bool>> addVersion(QString pageId, QString title, QString content) override;

    QCoro::Task<DataResponse<Page>> fetchPage(QString pageId) override;
    QCoro::Task<DataResponse<Page>> syncLocal(QString pageId) override;
    QCoro::Task<DataResponse<DataListResult<Page>>> getListByStorySync(PageListParams params) override;

    QCoro::Task<DataResponse<bool>> export_(QString pageId) override;

    QList<Page> getListFromJson(const QJsonArray &items) override;
    QCoro::Task<DataResponse<Page>> get(QString id) override;
    QCoro::Task<DataResponse<bool>> createMany(QList<Page> items) override;
    QCoro::Task<DataResponse<bool>> updateMany(QList<Page> items) override;
    QCoro::Task<DataResponse<bool>> deleteMany(QList<QString> ids, bool isSoftDelete = true) override;
    QCoro::Task<DataResponse<QList<Page>>> getCreatedListForSync(QString userId) override;
    QCoro::Task<DataResponse<QList<Page>>> getUpdatedListForSync(QString userId) override;
    QCoro::Task<DataResponse<QList<QString>>> getDeletedListForSync(QString userId) override;

private:
    // The order of a new page placed by the repository: the number of live top-level
    // pages of the story (also for a child page).
    int _getOrder(const QString &storyId) const;
    // Inside the write transaction that stored the page: a new version when the content
    // is not empty and the newest version was taken at least the interval before the
    // page's update time; the oldest goes first when maxVersions exist.
    void _updateVersion(const Page &stored, std::optional<qint64> snapshotInterval) const;
    bool _isVersionDue(const QString &pageId, const QString &content, const std::optional<DateTime> &updated,
                       std::optional<qint64> snapshotInterval) const;
    void _takeVersion(const Page &stored) const;
    // Inside a write transaction: a new version with this text, the oldest going first
    // when the page already has maxVersions (`versions` is how many it has).
    void _putVersion(const QString &pageId, const QString &title, const QString &content, qint64 versions) const;

    ObjectStoreDataSource &store_;
    std::shared_ptr<PageClient> client_;
    WritingExporter exporter_;
};
