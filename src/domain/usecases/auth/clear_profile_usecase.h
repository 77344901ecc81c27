#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/profile_reposity.h"

#include <memory>

// Stores the profile signed out, as logging out does, without telling the server or
// touching the cookies.
class ClearProfileUseCase final : public UseCase<bool, NoParams> {
public:
    explicit ClearProfileUseCase(std::shared_ptr<ProfileReposity> profileReposity);
    QCoro::Task<DataResponse<bool>> call(NoParams params = {}) override;

private:
    std::shared_ptr<ProfileReposity> profileReposity_;
};
