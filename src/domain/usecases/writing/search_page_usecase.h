#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// One slice of the user's live pages whose title or content holds the keyword.
class SearchPageUseCase final : public UseCase<DataListResult<Page>, PageListParams> {
public:
    explicit SearchPageUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<DataListResult<Page>>> call(PageListParams params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
