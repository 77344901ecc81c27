/*
 * Forwards the page id to the page repository's restore and hands its answer back unchanged.
 */
#include "domain/usecases/writing/restore_page_usecase.h"

RestorePageUseCase::RestorePageUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<bool>> RestorePageUseCase::call(QString params)
{
    co_return co_await pageReposity_->restore(params);
}
