#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// The live top-level pages of a story, in their order.
class GetPageListByStoryUseCase final : public UseCase<QList<Page>, PageListParams> {
public:
    explicit GetPageListByStoryUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<QList<Page>>> call(PageListParams params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
