#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/card_reposity.h"

#include <memory>

// Keeps the quick-capture card as its author's unsaved card, replacing the previous one.
class SaveTemporaryCardUseCase final : public UseCase<void, Card> {
public:
    explicit SaveTemporaryCardUseCase(std::shared_ptr<CardReposity> cardReposity);
    QCoro::Task<DataResponse<void>> call(Card card) override;

private:
    std::shared_ptr<CardReposity> cardReposity_;
};
