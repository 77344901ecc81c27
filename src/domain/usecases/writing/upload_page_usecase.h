#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/page_reposity.h"

#include <memory>

// Sends a page's local title and content to the server and, once the server has taken
// them, stores the page as synchronised. An edit saved while the send was in flight is
// newer than what the server got: that page keeps its pending state for the next push.
// Answers success true without data when the server took the page, else success false.
class UploadPageUseCase final : public UseCase<bool, QString> {
public:
    explicit UploadPageUseCase(std::shared_ptr<PageReposity> pageReposity);
    QCoro::Task<DataResponse<bool>> call(QString pageId) override;

private:
    std::shared_ptr<PageReposity> pageReposity_;
};
