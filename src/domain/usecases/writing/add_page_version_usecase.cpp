/*
 * Passes only the id, title and content of the given page to the repository; the page's other
 * fields play no part.
 */
#include "domain/usecases/writing/add_page_version_usecase.h"

AddPageVersionUseCase::AddPageVersionUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<bool>> AddPageVersionUseCase::call(Page params)
{
    co_return co_await pageReposity_->addVersion(params.id, params.title, params.content);
}
