#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/card_reposity.h"

#include <memory>

// Looks up the signed-in user's card with exactly the title of the params' card, whose
// author carries that user's id. No such card is a success without data.
class GetCardByTitleUseCase final : public UseCase<Card, CardParams> {
public:
    explicit GetCardByTitleUseCase(std::shared_ptr<CardReposity> cardReposity);
    QCoro::Task<DataResponse<Card>> call(CardParams params) override;

private:
    std::shared_ptr<CardReposity> cardReposity_;
};
