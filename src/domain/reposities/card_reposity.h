#pragma once

#include "domain/core/data_response.h"
#include "domain/entities/card.h"

#include <QCoroTask>

class CardReposity {
public:
    virtual ~CardReposity() = default;
    virtual QCoro::Task<DataResponse<Card>> create(Card card) = 0;
    // The user's card with exactly that title, or no data (not a failure).
    virtual QCoro::Task<DataResponse<Card>> getByTitle(QString userId, QString title) = 0;
    // The unsaved draft, or the empty card; success true.
    virtual QCoro::Task<DataResponse<Card>> getTemporaryCard(QString userId) = 0;
    virtual QCoro::Task<void> saveTemporaryCard(Card card) = 0;
};
