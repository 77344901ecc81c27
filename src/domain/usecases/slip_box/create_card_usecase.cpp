/*
 * Passes the card from the parameters to the repository's create and returns its answer unchanged.
 */
#include "domain/usecases/slip_box/create_card_usecase.h"

CreateCardUseCase::CreateCardUseCase(std::shared_ptr<CardReposity> cardReposity)
    : cardReposity_(std::move(cardReposity))
{
}

QCoro::Task<DataResponse<Card>> CreateCardUseCase::call(CardParams params)
{
    co_return co_await cardReposity_->create(params.card);
}
