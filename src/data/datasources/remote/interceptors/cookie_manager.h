#pragma once

#include "data/datasources/remote/http_client.h"

#include <memory>

class PersistentCookieJar;

// Adds the stored cookies to the "cookie" header and stores the cookies that
// answers set (also those of followed redirects, under the redirect's address and
// each address it points to, and of error answers). It works
// only for the service's own origin: no other host gets or sets the service's
// cookies. A cookie store that cannot be read or written fails the request.
class CookieManager final : public HttpInterceptor {
public:
    CookieManager(std::shared_ptr<PersistentCookieJar> cookieJar, QString baseUrl);
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;
    QCoro::Task<HttpResponse> onResponse(HttpRequest request, HttpResponse response) override;
    QCoro::Task<Next> onError(HttpFailure failure) override;

private:
    QCoro::Task<void> store(HttpResponse response);
    // One answer's cookies under its address and, for a redirect answer, also under
    // each address it points to.
    QCoro::Task<void> storeAnswer(QUrl url, int status, HttpHeaders headers);

    std::shared_ptr<PersistentCookieJar> cookieJar_;
    QUrl baseUrl_;
};
