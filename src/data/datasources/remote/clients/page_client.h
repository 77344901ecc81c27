#pragma once

#include "data/datasources/remote/api_response_model.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <memory>

class HttpClient;

// The page endpoints: one page, the upload of a page's local text, and a story's
// pages with their full content, page by page. Failures are thrown (see UserClient).
class PageClient {
public:
    PageClient(std::shared_ptr<HttpClient> http, QString baseUrl);

    // GET /pages/{id}
    QCoro::Task<ApiResult<Page>> get(QString id);
    // POST /pages/{id}/local with the page's JSON. The service answers a bare JSON
    // boolean, not an envelope: data is that boolean; any other body throws FormatError.
    QCoro::Task<ApiResult<bool>> syncLocal(QString id, Page page);
    // GET /stories/{storyId}/pages-full-data?skip=&limit=, unsigned; the decoded body.
    QCoro::Task<ApiResult<QJsonValue>> getListByStorySync(QString storyId, int skip, int limit);

private:
    std::shared_ptr<HttpClient> http_;
    QString baseUrl_;
};
