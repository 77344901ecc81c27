#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// Exports a page as a markdown file. Without an id nothing is exported (no dialog).
class ExportPageUseCase final : public UseCase<bool, ExportParams> {
public:
    explicit ExportPageUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<bool>> call(ExportParams params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
