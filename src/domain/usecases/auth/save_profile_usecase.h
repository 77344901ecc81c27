#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/uesr_reposity.h"

#include <memory>

// Stores the profile with complete desktop settings (the defaults when it has none,
// their theme the profile's) and, when asked and online, sends the settings to the
// server. Offline nothing is sent or queued. Always success true once stored.
class SaveProfileUseCase final : public UseCase<void, ProfileParams> {
public:
    SaveProfileUseCase(std::shared_ptr<ProfileReposity> profileReposity, std::shared_ptr<UserReposity> userReposity);
    QCoro::Task<DataResponse<void>> call(ProfileParams params) override;

private:
    std::shared_ptr<ProfileReposity> profileReposity_;
    std::shared_ptr<UserReposity> userReposity_;
};
