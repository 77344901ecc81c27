/*
 * Asks the repository for the notebooks of the user whose id is given and returns its answer
 * unchanged, a failure included.
 */
#include "domain/usecases/writing/get_notebook_list_by_user_usecase.h"

GetNotebookListByUserUseCase::GetNotebookListByUserUseCase(std::shared_ptr<NotebookReposity> notebookReposity)
    : notebookReposity_(std::move(notebookReposity))
{
}

QCoro::Task<DataResponse<QList<Notebook>>> GetNotebookListByUserUseCase::call(QString params)
{
    co_return co_await notebookReposity_->getListByUser(params);
}
