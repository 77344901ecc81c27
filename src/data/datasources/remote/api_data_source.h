#pragma once

#include "domain/core/http_error_callback.h"

#include <QString>
#include <memory>

class HttpClient;
class PersistentCookieJar;
class UserClient;
class PageClient;
class SyncClient;
class UtilityClient;
class CardClient;
class WritingMarathonClient;

// The REST side of the service, built once at start-up around the one HTTP client.
// The constructor appends to the client's chain, in this order: the network, auth
// and common error reports (each to onHttpError), request signing, the bearer
// token from the "accessToken" cookie, and the cookie manager; then it creates the
// clients. Each REST client is built as XClient(std::shared_ptr<HttpClient>,
// QString baseUrl); SyncClient as SyncClient(std::shared_ptr<PersistentCookieJar>,
// QString baseUrl). The base URL is BuildConfig::current().apiBaseUrl unless given.
//
// How failures of the service's own origin are reported (each report as it happens;
// the caller then gets the HttpError through co_await; failures of other hosts are
// never reported):
//   no connection reported        network, then common (or network, then auth on 401)
//   status 401                    auth only
//   any other failure             common
class ApiDataSource {
public:
    ApiDataSource(std::shared_ptr<HttpClient> http, std::shared_ptr<PersistentCookieJar> cookieJar,
                  HttpErrorCallback onHttpError);
    ApiDataSource(std::shared_ptr<HttpClient> http, std::shared_ptr<PersistentCookieJar> cookieJar,
                  HttpErrorCallback onHttpError, QString baseUrl);
    ~ApiDataSource();
    ApiDataSource(const ApiDataSource &) = delete;
    ApiDataSource &operator=(const ApiDataSource &) = delete;

    HttpClient &http() const { return *http_; }
    const std::shared_ptr<HttpClient> &httpClient() const { return http_; }
    PersistentCookieJar &cookieJar() const { return *cookieJar_; }
    const std::shared_ptr<PersistentCookieJar> &cookieJarPtr() const { return cookieJar_; }
    const HttpErrorCallback &onHttpError() const { return onHttpError_; }
    const QString &baseUrl() const { return baseUrl_; }

private:
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<PersistentCookieJar> cookieJar_;
    HttpErrorCallback onHttpError_;
    QString baseUrl_;

public:
    // Set once, by the constructor; never replaced.
    const std::shared_ptr<UserClient> user;
    const std::shared_ptr<SyncClient> sync;
    const std::shared_ptr<PageClient> page;
    const std::shared_ptr<UtilityClient> utility;
    const std::shared_ptr<CardClient> card;
    const std::shared_ptr<WritingMarathonClient> writingMarathon;
};
