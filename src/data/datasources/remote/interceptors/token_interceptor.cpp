/*
 * Adds the access token from the cookie jar to requests for the service, replacing an
 * authorization header already set.
 */
#include "data/datasources/remote/interceptors/token_interceptor.h"

#include "data/datasources/remote/persistent_cookie_jar.h"

TokenInterceptor::TokenInterceptor(std::shared_ptr<PersistentCookieJar> cookieJar, QString baseUrl)
    : cookieJar_(std::move(cookieJar)), baseUrl_(baseUrl)
{
}

QCoro::Task<HttpRequest> TokenInterceptor::onRequest(HttpRequest request)
{
    if (!isSameOrigin(request.url, baseUrl_))
        co_return request;
    // Asks for baseUrl_, not request.url, so the request's own path does not affect which token is
    // found.
    const QList<QNetworkCookie> cookies = co_await cookieJar_->loadForRequest(baseUrl_);
    QByteArray token;
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == "accessToken") {
            token = cookie.value();
            break;
        }
    }
    if (!token.isEmpty())
        request.setHeader("authorization", "Bearer " + token);
    co_return request;
}
