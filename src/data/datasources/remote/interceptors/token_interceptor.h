#pragma once

#include "data/datasources/remote/http_client.h"

#include <memory>

class PersistentCookieJar;

// Sets "authorization: Bearer <token>" from the "accessToken" cookie that the jar
// would send to the service's base URL. Only requests to the service's own origin
// get it: downloads from other hosts never carry the token. An empty or missing
// cookie leaves the headers alone.
class TokenInterceptor final : public HttpInterceptor {
public:
    TokenInterceptor(std::shared_ptr<PersistentCookieJar> cookieJar, QString baseUrl);
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;

private:
    std::shared_ptr<PersistentCookieJar> cookieJar_;
    QUrl baseUrl_;
};
