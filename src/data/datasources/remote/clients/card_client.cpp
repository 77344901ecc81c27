/*
 * Card requests, each a single POST whose answer is read as a card and returned along with the raw
 * response. The whole body object goes to CardModel, so the card's members sit beside the envelope
 * members that ApiResponseModel reads later from the same response.
 */
#include "data/datasources/remote/clients/card_client.h"

#include "data/datasources/remote/clients/rest_endpoint.h"
#include "data/datasources/remote/http_client.h"
#include "data/models/card_model.h"

CardClient::CardClient(std::shared_ptr<HttpClient> http, QString baseUrl)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl))
{
}

QCoro::Task<ApiResult<Card>> CardClient::create(Card card)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/cards"));
    HttpResponse response = co_await http_->post(url, CardModel::toJson(card));
    // Read while response is still intact; the next line moves it into the result.
    Card created = CardModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("POST /cards")));
    co_return ApiResult<Card>{std::move(created), std::move(response)};
}

QCoro::Task<ApiResult<Card>> CardClient::getByTitle(QString userId, QString title)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/") +
                                                     RestEndpoint::objectIdSegment(userId, QStringLiteral("User id")) +
                                                     QStringLiteral("/cards/title"));
    // The title travels in the body, so it may hold any characters without affecting the path;
    // only the user id becomes a path segment.
    const OrderedJsonObject body{{QStringLiteral("title"), title}};
    HttpResponse response = co_await http_->post(url, body);
    Card card = CardModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("cards/title")));
    co_return ApiResult<Card>{std::move(card), std::move(response)};
}
