/*
 * Offers a page's version list as a use case: call takes the page's id, and the shared repository
 * supplies the versions already in order.
 */
#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// The stored versions of a page, newest first.
class GetPageVersionListUseCase final : public UseCase<QList<PageVersion>, QString> {
public:
    explicit GetPageVersionListUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<QList<PageVersion>>> call(QString params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
