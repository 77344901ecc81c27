/*
 * Offers the emptying of a recycle bin as a use case: call takes the user's id and leaves the work
 * to the shared repository.
 */
#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// Empties the user's recycle bin for good.
class ClearRestorePageListUseCase final : public UseCase<bool, QString> {
public:
    explicit ClearRestorePageListUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<bool>> call(QString params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
