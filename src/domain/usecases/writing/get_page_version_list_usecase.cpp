/*
 * Asks the repository for the versions of the page whose id is given and returns its answer
 * unchanged.
 */
#include "domain/usecases/writing/get_page_version_list_usecase.h"

GetPageVersionListUseCase::GetPageVersionListUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<QList<PageVersion>>> GetPageVersionListUseCase::call(QString params)
{
    co_return co_await pageReposity_->getVersionList(params);
}
