#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// Downloads the content of a page (kept on demand, or asked for again) and stores it as
// synchronised; the text it replaces is kept as a version first.
// Answers the download's outcome as it came.
class FetchPageUseCase final : public UseCase<Page, QString> {
public:
    explicit FetchPageUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<Page>> call(QString pageId) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
