/*
 * Hands the user id to the repository and returns its quota answer unchanged; exceptions pass
 * through to the caller.
 */
#include "domain/usecases/auth/check_image_quotas_usecase.h"

CheckImageQuotasUseCase::CheckImageQuotasUseCase(std::shared_ptr<UserReposity> userReposity)
    : userReposity_(std::move(userReposity))
{
}

QCoro::Task<DataResponse<ImageQuota>> CheckImageQuotasUseCase::call(QString params)
{
    co_return co_await userReposity_->checkImageQuotas(params);
}
