#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/sync_reposity.h"

#include <memory>

// The stored profile with its derived state: the theme of its desktop settings, whether
// the user has finished the first synchronisation, and whether the session counts as
// signed in. The derived profile is written back without waiting. Always success true.
class GetProfileUseCase final : public UseCase<Profile, NoParams> {
public:
    GetProfileUseCase(std::shared_ptr<ProfileReposity> profileReposity, std::shared_ptr<SyncReposity> syncReposity);
    QCoro::Task<DataResponse<Profile>> call(NoParams params = {}) override;

private:
    std::shared_ptr<ProfileReposity> profileReposity_;
    std::shared_ptr<SyncReposity> syncReposity_;
};
