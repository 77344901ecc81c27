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
    const QByteArray header = PersistentCookieJar::cookieHeader(cookies);
    if (!header.isEmpty())
        request.setHeader("cookie", header);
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

QCoro::Task<void> CookieManager::store(HttpResponse response)
{
    for (const HttpRedirect &hop : response.redirects) {
        QList<QByteArray> cookies;
        for (const auto &[name, value] : hop.headers) {
            if (name == "set-cookie")
                cookies.append(value);
        }
        if (!cookies.isEmpty() && isSameOrigin(hop.url, baseUrl_))
            co_await cookieJar_->saveFromResponse(hop.url, cookies);
    }
    const QList<QByteArray> cookies = response.headerValues("set-cookie");
    if (!cookies.isEmpty() && isSameOrigin(response.url, baseUrl_))
        co_await cookieJar_->saveFromResponse(response.url, cookies);
}
