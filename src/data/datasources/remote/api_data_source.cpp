/*
 * Puts the REST side together around one HTTP client: the interceptors are appended to that
 * client, then the service clients are built on it. The chain is installed while http_ is being
 * initialised, so it is complete before a client exists that could send a request. SyncClient is
 * given the cookie jar and base URL but not this HttpClient.
 */
#include "data/datasources/remote/api_data_source.h"

#include "core/utils/build_config.h"
#include "data/datasources/remote/clients/card_client.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/datasources/remote/clients/user_client.h"
#include "data/datasources/remote/clients/utility_client.h"
#include "data/datasources/remote/clients/writing_marathon_client.h"
#include "data/datasources/remote/http_client.h"
#include "data/datasources/remote/interceptors/cookie_manager.h"
#include "data/datasources/remote/interceptors/error_interceptors.h"
#include "data/datasources/remote/interceptors/signature_interceptor.h"
#include "data/datasources/remote/interceptors/token_interceptor.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/datasources/remote/sync_client.h"

#include <stdexcept>

namespace {

// Changes the client it is given and returns the same pointer, so a second ApiDataSource around
// one HttpClient would append all six steps again.
std::shared_ptr<HttpClient> installChain(std::shared_ptr<HttpClient> http, std::shared_ptr<PersistentCookieJar> jar,
                                         const HttpErrorCallback &onHttpError, const QString &baseUrl)
{
    // Checked before the first addInterceptor, so a null argument leaves the caller's client
    // unchanged; http() and cookieJar() later dereference both pointers without a check.
    if (!http || !jar)
        throw std::invalid_argument("ApiDataSource needs an HTTP client and a cookie store");
    // Behind the client's own content-type step. Error steps run in this order;
    // request steps sign first, then add the token, then the cookies.
    http->addInterceptor(std::make_shared<NetworkErrorInterceptor>(onHttpError, baseUrl));
    http->addInterceptor(std::make_shared<AuthErrorInterceptor>(onHttpError, baseUrl));
    http->addInterceptor(std::make_shared<CommonErrorInterceptor>(onHttpError, baseUrl));
    http->addInterceptor(std::make_shared<SignatureInterceptor>());
    http->addInterceptor(std::make_shared<TokenInterceptor>(jar, baseUrl));
    http->addInterceptor(std::make_shared<CookieManager>(jar, baseUrl));
    return http;
}

} // namespace

ApiDataSource::ApiDataSource(std::shared_ptr<HttpClient> http, std::shared_ptr<PersistentCookieJar> cookieJar,
                             HttpErrorCallback onHttpError)
    : ApiDataSource(std::move(http), std::move(cookieJar), std::move(onHttpError), BuildConfig::current().apiBaseUrl)
{
}

// Members are initialised in the header's declaration order. http_ must stay first, because
// installChain reads cookieJar, onHttpError and baseUrl before the next members move from them;
// the clients must stay last, because they copy http_, cookieJar_ and baseUrl_.
ApiDataSource::ApiDataSource(std::shared_ptr<HttpClient> http, std::shared_ptr<PersistentCookieJar> cookieJar,
                             HttpErrorCallback onHttpError, QString baseUrl)
    : http_(installChain(std::move(http), cookieJar, onHttpError, baseUrl)),
      cookieJar_(std::move(cookieJar)),
      onHttpError_(std::move(onHttpError)),
      baseUrl_(std::move(baseUrl)),
      user(std::make_shared<UserClient>(http_, baseUrl_)),
      sync(std::make_shared<SyncClient>(cookieJar_, baseUrl_)),
      page(std::make_shared<PageClient>(http_, baseUrl_)),
      utility(std::make_shared<UtilityClient>(http_, baseUrl_)),
      card(std::make_shared<CardClient>(http_, baseUrl_)),
      writingMarathon(std::make_shared<WritingMarathonClient>(http_, baseUrl_))
{
}

ApiDataSource::~ApiDataSource() = default;
