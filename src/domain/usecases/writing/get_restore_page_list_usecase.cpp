/*
 * Hands the list parameters whole to the repository and returns its answer, the slice together
 * with the total count, unchanged.
 */
#include "domain/usecases/writing/get_restore_page_list_usecase.h"

GetRestorePageListUseCase::GetRestorePageListUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<DataListResult<Page>>> GetRestorePageListUseCase::call(PageListParams params)
{
    co_return co_await pageReposity_->getRestorePageList(params);
}
