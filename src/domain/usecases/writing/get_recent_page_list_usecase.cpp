/*
 * Asks the repository for the recent pages of the user whose id is given and returns its answer
 * unchanged.
 */
#include "domain/usecases/writing/get_recent_page_list_usecase.h"

GetRecentPageListUseCase::GetRecentPageListUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<QList<Page>>> GetRecentPageListUseCase::call(QString params)
{
    co_return co_await pageReposity_->getUserRecentPageList(params);
}
