/*
 * Abstract store for stories, adding single-story calls and listings by notebook to the batch and
 * sync operations of WritingReposity<Story>. The sync code reaches stories through that base, so
 * an implementation must serve both sets from the same records.
 */
#pragma once

#include "domain/entities/writing_item.h"
#include "domain/reposities/writing_reposity.h"

class StoryReposity : public WritingReposity<Story> {
public:
    virtual QCoro::Task<DataResponse<Story>> create(Story story) = 0;
    virtual QCoro::Task<DataResponse<bool>> update(Story story) = 0;
    virtual QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) = 0;
    virtual QCoro::Task<DataResponse<bool>> deleteByNotebook(QString notebookId, bool isSoftDelete) = 0;
    virtual QCoro::Task<DataResponse<QList<Story>>> getListByNotebook(QString notebookId) = 0;
    virtual QCoro::Task<DataResponse<QList<Story>>> getListByDefaultNotebook(QString userId) = 0;
    virtual QCoro::Task<DataResponse<Story>> getUserRecentStory(QString userId) = 0;
    virtual QCoro::Task<DataResponse<bool>> export_(QString storyId) = 0;
};
