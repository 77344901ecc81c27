/*
 * Builds request addresses and unwraps answer bodies for the REST clients, throwing FormatError
 * where an address, id or body does not have the expected form.
 */
#include "data/datasources/remote/clients/rest_endpoint.h"

#include "core/utils/errors.h"
#include "core/utils/object_id.h"
#include "data/core/json_reader.h"

#include <QRegularExpression>

namespace RestEndpoint {

QUrl url(const QString &baseUrl, const QString &path, const QUrlQuery &query)
{
    QString base = baseUrl;
    // Removes every trailing slash, since the paths begin with one: a base ending in "/api//" and
    // the path "/cards" give "/api/cards".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Strict parsing rejects bad characters instead of repairing them, so callers must encode
    // whatever they put in the path.
    QUrl result(base + path, QUrl::StrictMode);
    if (!result.isValid())
        throw FormatError(QStringLiteral("Not a usable service address: %1").arg(base + path));
    if (!query.isEmpty())
        result.setQuery(query);
    return result;
}

static QString segment(const QString &id)
{
    // Percent-encoding yields ASCII only, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString objectIdSegment(const QString &id, const QString &what)
{
    if (!ObjectId::isValid(id))
        throw FormatError(QStringLiteral("%1 \"%2\" is not a well-formed id").arg(what, id));
    return segment(id);
}

QString serverIdSegment(const QString &id, const QString &what)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!form.match(id).hasMatch())
        throw FormatError(QStringLiteral("%1 \"%2\" is not a well-formed id").arg(what, id));
    return segment(id);
}

QJsonObject bodyObject(const HttpResponse &response, const QString &endpoint)
{
    // Tested first to give a missing body its own message; a JSON null is not undefined and falls
    // to the next check.
    if (response.data.isUndefined())
        throw FormatError(QStringLiteral("The answer of %1 has no body").arg(endpoint));
    if (!response.data.isObject())
        throw FormatError(QStringLiteral("The answer of %1 is no JSON object but %2")
                              .arg(endpoint, JsonReader::typeText(response.data)));
    return response.data.toObject();
}

} // namespace RestEndpoint
