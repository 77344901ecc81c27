#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/utility_reposity.h"

#include <memory>

// Recognises the text in a captured image (Base64); "" when the server found none.
class OCRUseCase final : public UseCase<QString, OCRParams> {
public:
    explicit OCRUseCase(std::shared_ptr<UtilityReposity> utilityReposity);
    QCoro::Task<DataResponse<QString>> call(OCRParams params) override;

private:
    std::shared_ptr<UtilityReposity> utilityReposity_;
};
