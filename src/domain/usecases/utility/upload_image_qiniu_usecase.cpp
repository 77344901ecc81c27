/*
 * Passes the user id and the file to the repository's upload and returns its answer as it came, a
 * failure included.
 */
#include "domain/usecases/utility/upload_image_qiniu_usecase.h"

UploadImageQiniuUseCase::UploadImageQiniuUseCase(std::shared_ptr<UtilityReposity> utilityReposity)
    : utilityReposity_(std::move(utilityReposity))
{
}

QCoro::Task<DataResponse<QString>> UploadImageQiniuUseCase::call(UploadParams params)
{
    co_return co_await utilityReposity_->uploadImageQiniu(params.userId, params.file);
}
