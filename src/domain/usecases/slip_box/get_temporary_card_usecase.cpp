/*
 * Forwards its string parameter to the repository's temporary-card lookup and returns the answer
 * as it is.
 */
#include "domain/usecases/slip_box/get_temporary_card_usecase.h"

GetTemporaryCardUseCase::GetTemporaryCardUseCase(std::shared_ptr<CardReposity> cardReposity)
    : cardReposity_(std::move(cardReposity))
{
}

QCoro::Task<DataResponse<Card>> GetTemporaryCardUseCase::call(QString params)
{
    co_return co_await cardReposity_->getTemporaryCard(params);
}
