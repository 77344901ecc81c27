/*
 * Moves the card into the repository's temporary store and reports success once that finishes; an
 * exception reaches the caller.
 */
#include "domain/usecases/slip_box/save_temporary_card_usecase.h"

SaveTemporaryCardUseCase::SaveTemporaryCardUseCase(std::shared_ptr<CardReposity> cardReposity)
    : cardReposity_(std::move(cardReposity))
{
}

QCoro::Task<DataResponse<void>> SaveTemporaryCardUseCase::call(Card card)
{
    co_await cardReposity_->saveTemporaryCard(std::move(card));
    co_return DataResponse<void>::ok();
}
