#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// The user's ten most recently updated live pages, for the recent-pages dialog.
class GetRecentPageListUseCase final : public UseCase<QList<Page>, QString> {
public:
    explicit GetRecentPageListUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<QList<Page>>> call(QString params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
