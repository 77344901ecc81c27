#pragma once

#include "domain/entities/writing_item.h"
#include "domain/reposities/writing_reposity.h"

class NotebookReposity : public WritingReposity<Notebook> {
public:
    virtual QCoro::Task<DataResponse<Notebook>> create(Notebook notebook) = 0;
    virtual QCoro::Task<DataResponse<bool>> update(Notebook notebook) = 0;
    // Deletes the notebook, then its stories and their pages the same way.
    virtual QCoro::Task<DataResponse<bool>> delete_(QString id, bool isSoftDelete) = 0;
    // Live notebooks, most recently updated first.
    virtual QCoro::Task<DataResponse<QList<Notebook>>> getListByUser(QString userId) = 0;
    // Writes the notebook (empty id: the default notebook) as a zip chosen in a save
    // dialog; data false when the user cancels.
    virtual QCoro::Task<DataResponse<bool>> export_(QString notebookId, QString userId) = 0;
};
