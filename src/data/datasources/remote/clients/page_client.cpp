/*
 * Fetches and uploads single pages and lists a story's pages in slices. Ids are checked while the
 * address is built, so a malformed one throws before a request starts. The three answers are
 * treated differently: get reads a page from the body object, syncLocal insists on a bare boolean,
 * and getListByStorySync passes the decoded body on without checking its shape.
 */
#include "data/datasources/remote/clients/page_client.h"

#include "data/core/json_reader.h"
#include "data/datasources/remote/clients/rest_endpoint.h"
#include "data/datasources/remote/http_client.h"
#include "data/models/page_model.h"

PageClient::PageClient(std::shared_ptr<HttpClient> http, QString baseUrl)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl))
{
}

QCoro::Task<ApiResult<Page>> PageClient::get(QString id)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/pages/") +
                                                     RestEndpoint::objectIdSegment(id, QStringLiteral("Page id")));
    HttpResponse response = co_await http_->get(url);
    Page page = PageModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("GET /pages")));
    co_return ApiResult<Page>{std::move(page), std::move(response)};
}

QCoro::Task<ApiResult<bool>> PageClient::syncLocal(QString id, Page page)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/pages/") +
                                                     RestEndpoint::objectIdSegment(id, QStringLiteral("Page id")) +
                                                     QStringLiteral("/local"));
    HttpResponse response = co_await http_->post(url, PageModel::toJson(page));
    // toBool() gives false for a value that is not a boolean, so without this check an error
    // object would look like a refused upload.
    if (!response.data.isBool())
        throw FormatError(QStringLiteral("The answer of the page upload is no boolean but %1")
                              .arg(JsonReader::typeText(response.data)));
    const bool accepted = response.data.toBool();
    co_return ApiResult<bool>{accepted, std::move(response)};
}

QCoro::Task<ApiResult<QJsonValue>> PageClient::getListByStorySync(QString storyId, int skip, int limit)
{
    // The values are sent as given, with no range check here: skip 20 and limit 10 give
    // "skip=20&limit=10".
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("skip"), QString::number(skip));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    const QUrl url = RestEndpoint::url(baseUrl_,
                                       QStringLiteral("/stories/") +
                                           RestEndpoint::objectIdSegment(storyId, QStringLiteral("Story id")) +
                                           QStringLiteral("/pages-full-data"),
                                       query);
    HttpResponse response = co_await http_->get(url);
    // Copied, not moved, so that the response in the result keeps its own data for later readers.
    QJsonValue decoded = response.data;
    co_return ApiResult<QJsonValue>{std::move(decoded), std::move(response)};
}
