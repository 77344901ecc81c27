/*
 * Passes the export to the notebook repository unless there is nothing to name a notebook by.
 */
#include "domain/usecases/writing/export_notebook_usecase.h"

ExportNotebookUseCase::ExportNotebookUseCase(std::shared_ptr<NotebookReposity> notebookReposity)
    : notebookReposity_(std::move(notebookReposity))
{
}

QCoro::Task<DataResponse<bool>> ExportNotebookUseCase::call(ExportParams params)
{
    // An empty id alone does not stop the export, as the user id still names the default notebook.
    if (params.id.isEmpty() && params.userId.isEmpty())
        co_return DataResponse<bool>::ok();
    co_return co_await notebookReposity_->export_(params.id, params.userId);
}
