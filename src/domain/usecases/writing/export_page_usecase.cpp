/*
 * Passes a page's export to the repository; only the id of the params is used.
 */
#include "domain/usecases/writing/export_page_usecase.h"

ExportPageUseCase::ExportPageUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<bool>> ExportPageUseCase::call(ExportParams params)
{
    // A missing id is answered with success, not as a failure.
    if (params.id.isEmpty())
        co_return DataResponse<bool>::ok();
    co_return co_await pageReposity_->export_(params.id);
}
