/*
 * Turns the repository's automatic login into a bool answer that does not throw, and sorts failed
 * answers into refused sessions and silent services.
 */
#include "domain/usecases/auth/auto_login_usecase.h"

#include "core/utils/errors.h"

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

bool AutoLoginUseCase::serviceDidNotAnswer(const DataResponse<bool> &answer)
{
    // A failure without an exception is a refusal.
    if (answer.success || !answer.failure || !answer.failure->error)
        return false;
    // Rethrowing is how the exception's type is recovered from the pointer.
    try {
        std::rethrow_exception(answer.failure->error);
    } catch (const HttpError &error) {
        // 503 gives true, 401 false.
        return error.status() == 0 || error.status() >= 500;
    } catch (...) {
        return false;
    }
}
