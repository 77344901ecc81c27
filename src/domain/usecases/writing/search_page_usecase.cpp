/*
 * Passes the list parameters to the page repository's search and returns its answer as is.
 */
#include "domain/usecases/writing/search_page_usecase.h"

SearchPageUseCase::SearchPageUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<DataListResult<Page>>> SearchPageUseCase::call(PageListParams params)
{
    co_return co_await pageReposity_->search(params);
}
