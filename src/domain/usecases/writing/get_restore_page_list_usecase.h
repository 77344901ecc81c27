#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// One slice of the user's recycle bin and the count of all pages in it.
class GetRestorePageListUseCase final : public UseCase<DataListResult<Page>, PageListParams> {
public:
    explicit GetRestorePageListUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<DataListResult<Page>>> call(PageListParams params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
