#pragma once

#include "data/datasources/remote/http_client.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// Small pieces every REST client needs: endpoint addresses with ids as path
// segments, and the answer body as the object a record reader takes.
namespace RestEndpoint {

// The service base URL (a trailing "/" ignored) followed by the path, with the query.
QUrl url(const QString &baseUrl, const QString &path, const QUrlQuery &query = {});

// The id as a percent-encoded path segment. Ids the client makes (users, pages,
// stories) must be 24 lowercase hexadecimal digits; an id the server made (a
// writing marathon) 1 to 64 letters, digits, "-" or "_". Anything else throws
// FormatError before a request is built, so no value can step out of its segment.
QString objectIdSegment(const QString &id, const QString &what);
QString serverIdSegment(const QString &id, const QString &what);

// The decoded JSON object of the answer. An answer without a body, or one whose
// body is no JSON object, throws FormatError.
QJsonObject bodyObject(const HttpResponse &response, const QString &endpoint);

} // namespace RestEndpoint
