/*
 * Hands the list parameters whole to the repository's lookup by story and returns its answer
 * unchanged.
 */
#include "domain/usecases/writing/get_page_list_by_story_usecase.h"

GetPageListByStoryUseCase::GetPageListByStoryUseCase(std::shared_ptr<PageReposity> pageReposity)
    : pageReposity_(std::move(pageReposity))
{
}

QCoro::Task<DataResponse<QList<Page>>> GetPageListByStoryUseCase::call(PageListParams params)
{
    co_return co_await pageReposity_->getListByStory(params);
}
