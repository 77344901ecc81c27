#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/utility_reposity.h"

#include <memory>

// Uploads an image file to cloud object storage; data is its public address, "" when
// the upload did not succeed.
class UploadImageQiniuUseCase final : public UseCase<QString, UploadParams> {
public:
    explicit UploadImageQiniuUseCase(std::shared_ptr<UtilityReposity> utilityReposity);
    QCoro::Task<DataResponse<QString>> call(UploadParams params) override;

private:
    std::shared_ptr<UtilityReposity> utilityReposity_;
};
