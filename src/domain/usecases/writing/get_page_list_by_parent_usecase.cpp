/*
 * Hands the list parameters whole to the repository's lookup by parent page and returns its answer
 * unchanged.
 */
#include "domain/usecases/writing/get_page_list_by_parent_usecase.h"

GetPageListByParentUseCase::GetPageListByParentUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<QList<Page>>> GetPageListByParentUseCase::call(PageListParams params)
{
    co_return co_await pageReposity_->getListByParent(params);
}
