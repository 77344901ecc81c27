/*
 * Sends a marathon as JSON and parses the answer's body into a new WritingMarathon, returned
 * together with the raw response. Nothing is caught here, so an error from the request or the
 * parsing ends the coroutine and reaches the caller.
 */
#include "data/datasources/remote/clients/writing_marathon_client.h"

#include "data/datasources/remote/clients/rest_endpoint.h"
#include "data/datasources/remote/http_client.h"
#include "data/models/writing_marathon_model.h"

WritingMarathonClient::WritingMarathonClient(std::shared_ptr<HttpClient> http, QString baseUrl)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl))
{
}

QCoro::Task<ApiResult<WritingMarathon>> WritingMarathonClient::create(WritingMarathon marathon)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/writing-marathons"));
    HttpResponse response = co_await http_->post(url,
                                                 WritingMarathonModel::toJson(marathon));
    // Parsed while response is still whole: the return below moves it into the result, so this
    // step has to stay first.
    WritingMarathon created =
        WritingMarathonModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("POST /writing-marathons")));
    co_return ApiResult<WritingMarathon>{std::move(created), std::move(response)};
}

QCoro::Task<ApiResult<WritingMarathon>> WritingMarathonClient::update(QString id, WritingMarathon marathon)
{
    // The address takes its id from the argument; marathon's own content goes only into the body,
    // and the two are not compared.
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/writing-marathons/") +
                                                     RestEndpoint::serverIdSegment(id, QStringLiteral("Marathon id")));
    HttpResponse response = co_await http_->put(url, WritingMarathonModel::toJson(marathon));
    WritingMarathon updated =
        WritingMarathonModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("PUT /writing-marathons")));
    co_return ApiResult<WritingMarathon>{std::move(updated), std::move(response)};
}
