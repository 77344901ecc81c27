#pragma once

#include "domain/reposities/card_reposity.h"

class ApiDataSource;
class PreferencesDataSource;

// Slip-box cards through the service, and each user's unsaved quick-capture card in
// the preferences store under "temporary_card:" + user id.
class CardReposityImpl final : public CardReposity {
public:
    static constexpr const char *temporaryCardKeyPrefix = "temporary_card:";

    CardReposityImpl(ApiDataSource &api, PreferencesDataSource &preferences);

    QCoro::Task<DataResponse<Card>> create(Card card) override;
    QCoro::Task<DataResponse<Card>> getByTitle(QString userId, QString title) override;
    QCoro::Task<DataResponse<Card>> getTemporaryCard(QString userId) override;
    QCoro::Task<void> saveTemporaryCard(Card card) override;

private:
    ApiDataSource &api_;
    PreferencesDataSource &preferences_;
};
