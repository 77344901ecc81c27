#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/utility_reposity.h"

#include <memory>

// The newest desktop version's information (version, updateContentCN, updateContentEN,
// windowsDownloadUrl) as a map; an empty map when the server has none. Always success true.
class CheckUpdateUseCase final : public UseCase<DynamicValue, NoParams> {
public:
    explicit CheckUpdateUseCase(std::shared_ptr<UtilityReposity> utilityReposity);
    QCoro::Task<DataResponse<DynamicValue>> call(NoParams params = {}) override;

private:
    std::shared_ptr<UtilityReposity> utilityReposity_;
};
