/*
 * Forwards the user's id to the repository, which does the emptying, and returns its answer as it
 * came.
 */
#include "domain/usecases/writing/clear_restore_page_list_usecase.h"

ClearRestorePageListUseCase::ClearRestorePageListUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<bool>> ClearRestorePageListUseCase::call(QString params)
{
    co_return co_await pageReposity_->clearRestorePageList(params);
}
