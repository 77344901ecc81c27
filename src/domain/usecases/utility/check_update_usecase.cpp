/*
 * Asks the repository for the newest version's information and answers success in every case, with
 * an empty map when the answer holds no data.
 */
#include "domain/usecases/utility/check_update_usecase.h"

#include <QVariantMap>

CheckUpdateUseCase::CheckUpdateUseCase(std::shared_ptr<UtilityReposity> utilityReposity)
    : utilityReposity_(std::move(utilityReposity))
{
}

QCoro::Task<DataResponse<DynamicValue>> CheckUpdateUseCase::call(NoParams)
{
    const auto answer = co_await utilityReposity_->checkUpdate();
    co_return DataResponse<DynamicValue>::ok(answer.data.value_or(DynamicValue(QVariantMap())));
}
