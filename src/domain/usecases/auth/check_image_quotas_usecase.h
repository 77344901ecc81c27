/*
 * Declares the use case that asks the user repository for an image quota; the call's parameter is
 * the user id, passed as is.
 */
#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// The user's image-upload quota in bytes.
class CheckImageQuotasUseCase final : public UseCase<ImageQuota, QString> {
public:
    explicit CheckImageQuotasUseCase(std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<ImageQuota>> call(QString params) override;

private:
    std::shared_ptr<UserReposity> userReposity_;
};
