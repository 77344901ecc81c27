#pragma once

#include "domain/core/params.h"
#include "domain/entities/page_version.h"
#include "domain/entities/writing_item.h"
#include "domain/reposities/writing_reposity.h"

class PageReposity : public WritingReposity<Page> {
public:
    static constexpr qint64 defaultSnapshotInterval = 60000;

    virtual QCoro::Task<DataResponse<Page>> create(Page page) = 0;
    // Rewrites title, content, status and update time, then takes a version when due.
    // An absent interval means defaultSnapshotInterval.
    virtual QCoro::Task<DataResponse<bool>> update(Page page, std::optional<qint64> snapshotInterval = std::nullopt) = 0;
    virtual QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) = 0;
    virtual QCoro::Task<DataResponse<bool>> deleteByStories(QList<QString> storyIds, bool isSoftDelete) = 0;
    // The page tree's lists: live pages in their order, without their text (the content
    // is left empty; a page's text is read by get).
    virtual QCoro::Task<DataResponse<QList<Page>>> getListByStory(PageListParams params) = 0;
    virtual QCoro::Task<DataResponse<QList<Page>>> getListByParent(PageListParams params) = 0;
    virtual QCoro::Task<DataResponse<DataListResult<Page>>> search(PageListParams params) = 0;
    virtual QCoro::Task<DataResponse<DataListResult<Page>>> getRestorePageList(PageListParams params) = 0;
    // One slice of the story's pages with content, downloaded from the server.
    virtual QCoro::Task<DataResponse<DataListResult<Page>>> getListByStorySync(PageListParams params) = 0;
    virtual QCoro::Task<DataResponse<Page>> getUserRecentPage(QString userId) = 0;
    virtual QCoro::Task<DataResponse<QList<Page>>> getUserRecentPageList(QString userId) = 0;
    virtual QCoro::Task<DataResponse<QList<PageVersion>>> getVersionList(QString pageId) = 0;
    // Keeps this title and content as a new version of the page, whatever the interval
    // since the newest; nothing is written for an empty content or when the newest
    // version holds the same text. Success false when the page is not stored.
    virtual QCoro::Task<DataResponse<bool>> addVersion(QString pageId, QString title, QString content) = 0;
    virtual QCoro::Task<DataResponse<bool>> clearRestorePageList(QString userId) = 0;
    virtual QCoro::Task<DataResponse<bool>> restore(QString pageId) = 0;
    virtual QCoro::Task<DataResponse<Page>> fetchPage(QString pageId) = 0;
    virtual QCoro::Task<DataResponse<Page>> syncLocal(QString pageId) = 0;
    virtual QCoro::Task<DataResponse<bool>> export_(QString pageId) = 0;
};
