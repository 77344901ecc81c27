/*
 * Connects the cookie jar with requests and answers of one origin. Before sending, the jar's
 * matching cookies are joined to the request's header; afterwards onResponse and onError both hand
 * the answer to store, which goes through its redirect hops and then the answer itself. Errors
 * thrown by the jar are not caught here, so they reach the caller.
 */
#include "data/datasources/remote/interceptors/cookie_manager.h"

#include "data/datasources/remote/persistent_cookie_jar.h"

CookieManager::CookieManager(std::shared_ptr<PersistentCookieJar> cookieJar, QString baseUrl)
    : cookieJar_(std::move(cookieJar)), baseUrl_(baseUrl)
{
}

QCoro::Task<HttpRequest> CookieManager::onRequest(HttpRequest request)
{
    if (!isSameOrigin(request.url, baseUrl_))
        co_return request;
    const QList<QNetworkCookie> cookies = co_await cookieJar_->loadForRequest(request.url);
    const QByteArray stored = PersistentCookieJar::cookieHeader(cookies);
    if (stored.isEmpty())
        co_return request;
    // The stored cookies are added to those the request already names.
    const QByteArray given = request.header("cookie").trimmed();
    // With "a=1" given and "b=2" stored, the header becomes "a=1; b=2".
    request.setHeader("cookie", given.isEmpty() ? stored : given + "; " + stored);
    co_return request;
}

QCoro::Task<HttpResponse> CookieManager::onResponse(HttpRequest request, HttpResponse response)
{
    Q_UNUSED(request);
    co_await store(response);
    co_return response;
}

QCoro::Task<HttpInterceptor::Next> CookieManager::onError(HttpFailure failure)
{
    // Only an answer's own cookies: a 2xx answer whose storing failed is not retried.
    if (failure.response && !failure.response->isSuccess())
        co_await store(*failure.response);
    co_return Next::pass;
}

QCoro::Task<void> CookieManager::storeAnswer(QUrl url, int status, HttpHeaders headers)
{
    // Both kinds are gathered first, since a location may stand before or after the cookies it
    // concerns.
    QList<QByteArray> cookies;
    QList<QByteArray> locations;
    for (const auto &[name, value] : headers) {
        if (name == "set-cookie")
            cookies.append(value);
        else if (name == "location")
            locations.append(value);
    }
    if (cookies.isEmpty() || !isSameOrigin(url, baseUrl_))
        co_return;
    co_await cookieJar_->saveFromResponse(url, cookies);
    // A redirect answer's cookies belong also to the addresses it points to.
    if (status < 300 || status > 399)
        co_return;
    // The jar works out domain and default path from the address it is given, so each target needs
    // its own save.
    for (const QByteArray &location : std::as_const(locations)) {
        const QUrl target = url.resolved(QUrl::fromEncoded(location));
        if (target.isValid() && isSameOrigin(target, baseUrl_))
            co_await cookieJar_->saveFromResponse(target, cookies);
    }
}

QCoro::Task<void> CookieManager::store(HttpResponse response)
{
    // Hops go in order and the final answer last, so a later cookie replaces an earlier one in the
    // same slot.
    for (const HttpRedirect &hop : response.redirects)
        co_await storeAnswer(hop.url, hop.status, hop.headers);
    co_await storeAnswer(response.url, response.status, response.headers);
}
