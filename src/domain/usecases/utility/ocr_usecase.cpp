/*
 * Hands the user id and the image to the repository and returns its answer unchanged, success flag
 * included.
 */
#include "domain/usecases/utility/ocr_usecase.h"

OCRUseCase::OCRUseCase(std::shared_ptr<UtilityReposity> utilityReposity)
    : utilityReposity_(std::move(utilityReposity))
{
}

QCoro::Task<DataResponse<QString>> OCRUseCase::call(OCRParams params)
{
    co_return co_await utilityReposity_->ocr(params.userId, params.image);
}
