/*
 * Works out the next request after a redirect answer, or gives nothing when it must not be
 * followed. The checks on the address come first, then the change of method, and last the rules
 * for another origin.
 */
#include "data/datasources/remote/http_redirect.h"

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<HttpRequest> redirectedRequest(const HttpRequest &request, const HttpResponse &response,
                                             const QUrl &origin)
{
    const QByteArray location = response.header("location");
    if (!isRedirectStatus(response.status) || location.isEmpty())
        return std::nullopt;
    // A relative location is resolved against the address just asked: "z" after "/x/y" gives
    // "/x/z".
    const QUrl next = request.url.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    if (request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        scheme != QLatin1String("https"))
        return std::nullopt;

    HttpRequest redirected = request;
    const bool toGet = response.status == 303 ||
                       ((response.status == 301 || response.status == 302) && request.method == "POST");
    // HEAD stays HEAD.
    if (toGet && request.method != "HEAD") {
        redirected.method = "GET";
        redirected.body = std::monostate();
        redirected.removeHeader("content-type");
    }
    // Compared with the first address, not the previous hop. It runs after the change to GET,
    // which may already have dropped the body.
    if (!isSameOrigin(next, origin)) {
        if (!std::holds_alternative<std::monostate>(redirected.body))
            return std::nullopt;
        // Credentials belong to the origin the request was made for.
        redirected.removeHeader("authorization");
        redirected.removeHeader("cookie");
    }
    redirected.url = next;
    return redirected;
}
