#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Deletes the account on the server and then the local user. The fields go on as typed:
// the repository trims them and digests the password.
class DeleteAccountUseCase final : public UseCase<bool, DeleteAccountParams> {
public:
    explicit DeleteAccountUseCase(std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<bool>> call(DeleteAccountParams params) override;

private:
    std::shared_ptr<UserReposity> userReposity_;
};
