/*
 * Turns failed requests to the service into reports for the application's callback. Each step
 * checks the origin, reports its own kind of error and then says whether later steps run. Only the
 * auth step rejects; the network step passes on, so a failure without a connection can be reported
 * as common too.
 */
#include "data/datasources/remote/interceptors/error_interceptors.h"

#include "core/utils/helper.h"
#include "core/utils/logger.h"

namespace {

// An unset callback means no report. The try block also covers makeFailure, so nothing thrown
// while reporting gets out.
void report(const HttpErrorCallback &onHttpError, ErrorType type, const HttpFailure &failure)
{
    if (!onHttpError)
        return;
    try {
        onHttpError(makeFailure(Failure{.message = {}, .errorCode = 0, .error = failure.error, .type = type}));
    } catch (...) {
        Logger::error(QStringLiteral("The HTTP error callback failed"), std::current_exception());
    }
}

// Whether the failure is the service's: judged by the address that answered (a
// redirect may have led elsewhere), or the one asked when no answer came.
bool isServiceRequest(const HttpFailure &failure, const QUrl &baseUrl)
{
    return isSameOrigin(failure.response ? failure.response->url : failure.request.url, baseUrl);
}

} // namespace

NetworkErrorInterceptor::NetworkErrorInterceptor(HttpErrorCallback onHttpError, QString baseUrl)
    : onHttpError_(std::move(onHttpError)), baseUrl_(baseUrl)
{
}

QCoro::Task<HttpInterceptor::Next> NetworkErrorInterceptor::onError(HttpFailure failure)
{
    // The origin is tested first, so the connectivity test is not run for failures of other hosts.
    if (isServiceRequest(failure, baseUrl_) && !co_await Helper::isConnected())
        report(onHttpError_, ErrorType::network, failure);
    co_return Next::pass;
}

AuthErrorInterceptor::AuthErrorInterceptor(HttpErrorCallback onHttpError, QString baseUrl)
    : onHttpError_(std::move(onHttpError)), baseUrl_(baseUrl)
{
}

QCoro::Task<HttpInterceptor::Next> AuthErrorInterceptor::onError(HttpFailure failure)
{
    // Other statuses, and a 401 from another host, go on to the next step unreported.
    if (failure.status() != 401 || !isServiceRequest(failure, baseUrl_))
        co_return Next::pass;
    report(onHttpError_, ErrorType::auth, failure);
    co_return Next::reject;
}

CommonErrorInterceptor::CommonErrorInterceptor(HttpErrorCallback onHttpError, QString baseUrl)
    : onHttpError_(std::move(onHttpError)), baseUrl_(baseUrl)
{
}

QCoro::Task<HttpInterceptor::Next> CommonErrorInterceptor::onError(HttpFailure failure)
{
    if (isServiceRequest(failure, baseUrl_))
        report(onHttpError_, ErrorType::common, failure);
    co_return Next::pass;
}
