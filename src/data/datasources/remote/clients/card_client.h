#pragma once

#include "data/datasources/remote/api_response_model.h"
#include "domain/entities/card.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class HttpClient;

// The slip-box card endpoints. Failures are thrown (see UserClient).
class CardClient {
public:
    CardClient(std::shared_ptr<HttpClient> http, QString baseUrl);

    // POST /cards with the card's JSON; the card the service made.
    QCoro::Task<ApiResult<Card>> create(Card card);
    // POST /users/{userId}/cards/title {title}
    QCoro::Task<ApiResult<Card>> getByTitle(QString userId, QString title);

private:
    std::shared_ptr<HttpClient> http_;
    QString baseUrl_;
};
