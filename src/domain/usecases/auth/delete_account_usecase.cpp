/*
 * Unpacks the account parameters into the repository's delete_ call and returns its answer as it
 * is, failures included.
 */
#include "domain/usecases/auth/delete_account_usecase.h"

DeleteAccountUseCase::DeleteAccountUseCase(std::shared_ptr<UserReposity> userReposity)
    : userReposity_(std::move(userReposity))
{
}

QCoro::Task<DataResponse<bool>> DeleteAccountUseCase::call(DeleteAccountParams params)
{
    co_return co_await userReposity_->delete_(params.userId, params.username, params.email, params.password);
}
