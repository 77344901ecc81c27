#include "domain/usecases/auth/auto_login_usecase.h"

AutoLoginUseCase::AutoLoginUseCase(std::shared_ptr<UserReposity> userReposity)
    : userReposity_(std::move(userReposity))
{
}

QCoro::Task<DataResponse<bool>> AutoLoginUseCase::call(NoParams)
{
    try {
        const auto answer = co_await userReposity_->autoLogin();
        co_return DataResponse<bool>{answer.success, nullptr, answer.success};
    } catch (...) {
        co_return DataResponse<bool>::fail(failureFromCurrentException());
    }
}
