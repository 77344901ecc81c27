#pragma once

#include "data/datasources/local/writing_exporter.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>

class FileDialogs;
class ObjectStoreDataSource;

// Notebooks in the local store and the export of a notebook (or of the user's default
// notebook, the empty id) as a zip archive with a folder per story. Deleting a notebook
// deletes its stories and their pages the same way, one transaction per level.
class NotebookReposityImpl final : public NotebookReposity {
public:
    static inline const QString defaultEmojiIcon = QStringLiteral("\U0001F4D3");
    static inline const QString defaultStyle = QStringLiteral("mint");

    NotebookReposityImpl(ObjectStoreDataSource &store, StoryReposity &stories, std::shared_ptr<FileDialogs> dialogs);

    QCoro::Task<DataResponse<Notebook>> create(Notebook notebook) override;
    QCoro::Task<DataResponse<bool>> update(Notebook notebook) override;
    QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) override;
    QCoro::Task<DataResponse<QList<Notebook>>> getListByUser(QString userId) override;
    QCoro::Task<DataResponse<bool>> export_(QString notebookId, QString userId) override;

    QList<Notebook> getListFromJson(const QJsonArray &items) override;
    QCoro::Task<DataResponse<Notebook>> get(QString id) override;
    QCoro::Task<DataResponse<bool>> createMany(QList<Notebook> items) override;
    QCoro::Task<DataResponse<bool>> updateMany(QList<Notebook> items) override;
    QCoro::Task<DataResponse<bool>> deleteMany(QList<QString> ids, bool isSoftDelete = true) override;
    QCoro::Task<DataResponse<QList<Notebook>>> getCreatedListForSync(QString userId) override;
    QCoro::Task<DataResponse<QList<Notebook>>> getUpdatedListForSync(QString userId) override;
    QCoro::Task<DataResponse<QList<QString>>> getDeletedListForSync(QString userId) override;

private:
    ObjectStoreDataSource &store_;
    StoryReposity &stories_;
    WritingExporter exporter_;
};
