/*
 * Looks a card up by author id and title, both taken from the card in the parameters.
 */
#include "domain/usecases/slip_box/get_card_by_title_usecase.h"

GetCardByTitleUseCase::GetCardByTitleUseCase(std::shared_ptr<CardReposity> cardReposity)
    : cardReposity_(std::move(cardReposity))
{
}

QCoro::Task<DataResponse<Card>> GetCardByTitleUseCase::call(CardParams params)
{
    // Without an author the lookup runs with an empty id.
    const QString authorId = params.card.author ? params.card.author->id : QString();
    co_return co_await cardReposity_->getByTitle(authorId, params.card.title);
}
