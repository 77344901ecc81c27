#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// Takes a page out of the recycle bin.
class RestorePageUseCase final : public UseCase<bool, QString> {
public:
    explicit RestorePageUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<bool>> call(QString params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
