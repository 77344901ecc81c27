#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// The live child pages of a page, in their order.
class GetPageListByParentUseCase final : public UseCase<QList<Page>, PageListParams> {
public:
    explicit GetPageListByParentUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<QList<Page>>> call(PageListParams params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
