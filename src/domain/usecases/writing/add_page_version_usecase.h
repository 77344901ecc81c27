#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// Keeps the page's title and content as a new version of it (the page is named by its
// id), so a text the editor did not take can still be restored.
class AddPageVersionUseCase final : public UseCase<bool, Page> {
public:
    explicit AddPageVersionUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<bool>> call(Page params) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
