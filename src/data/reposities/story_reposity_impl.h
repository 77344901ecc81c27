#pragma once

#include "data/datasources/local/writing_exporter.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

class FileDialogs;
class ObjectStoreDataSource;

// Stories in the local store (the server hears of them through synchronisation) and the
// export of a story's pages as a zip archive. A story whose notebook reference is absent
// or "" belongs to the user's default notebook. Deleting stories deletes their pages the
// same way, through the page repository, in a transaction of its own.
class StoryReposityImpl final : public StoryReposity {
public:
    static inline const QString defaultEmojiIcon = QStringLiteral("\U0001F4D6");

    StoryReposityImpl(PageReposity &pages, ObjectStoreDataSource &store, std::shared_ptr<FileDialogs> dialogs);

    QCoro::Task<DataResponse<Story>> create(Story story) override;
    QCoro::Task<DataResponse<bool>> update(Story story) override;
    QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) override;
    QCoro::Task<DataResponse<bool>> deleteByNotebook(QString notebookId, bool isSoftDelete) override;
    QCoro::Task<DataResponse<QList<Story>>> getListByNotebook(QString notebookId) override;
    QCoro::Task<DataResponse<QList<Story>>> getListByDefaultNotebook(QString userId) override;
    QCoro::Task<DataResponse<Story>> getUserRecentStory(QString userId) override;
    QCoro::Task<DataResponse<bool>> export_(QString storyId) override;

    QList<Story> getListFromJson(const QJsonArray &items) override;
    QCoro::Task<DataResponse<Story>> get(QString id) override;
    QCoro::Task<DataResponse<bool>> createMany(QList<Story> items) override;
    QCoro::Task<DataResponse<bool>> updateMany(QList<Story> items) override;
    QCoro::Task<DataResponse<bool>> deleteMany(QList<QString> ids, bool isSoftDelete = true) override;
    QCoro::Task<DataResponse<QList<Story>>> getCreatedListForSync(QString userId) override;
    QCoro::Task<DataResponse<QList<Story>>> getUpdatedListForSync(QString userId) override;
    QCoro::Task<DataResponse<QList<QString>>> getDeletedListForSync(QString userId) override;

private:
    // The order of a new story placed by the repository: the number of live stories in
    // its notebook ("": the default notebook), of every author.
    int _getOrder(const QString &notebookId) const;

    PageReposity &pages_;
    ObjectStoreDataSource &store_;
    WritingExporter exporter_;
};
