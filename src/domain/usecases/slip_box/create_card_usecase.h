#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/card_reposity.h"

#include <memory>

// Creates a card on the server; the answer is the card as the server stored it.
class CreateCardUseCase final : public UseCase<Card, CardParams> {
public:
    explicit CreateCardUseCase(std::shared_ptr<CardReposity> cardReposity);
    QCoro::Task<DataResponse<Card>> call(CardParams params) override;

private:
    std::shared_ptr<CardReposity> cardReposity_;
};
