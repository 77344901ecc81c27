#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/card_reposity.h"

#include <memory>

// The user's unsaved quick-capture card, or the empty card.
class GetTemporaryCardUseCase final : public UseCase<Card, QString> {
public:
    explicit GetTemporaryCardUseCase(std::shared_ptr<CardReposity> cardReposity);
    QCoro::Task<DataResponse<Card>> call(QString params) override;

private:
    std::shared_ptr<CardReposity> cardReposity_;
};
