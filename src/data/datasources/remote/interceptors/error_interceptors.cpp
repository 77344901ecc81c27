#include "data/datasources/remote/interceptors/error_interceptors.h"

#include "core/utils/helper.h"
#include "core/utils/logger.h"

namespace {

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

} // namespace

NetworkErrorInterceptor::NetworkErrorInterceptor(HttpErrorCallback onHttpError) : onHttpError_(std::move(onHttpError))
{
}

QCoro::Task<HttpInterceptor::Next> NetworkErrorInterceptor::onError(HttpFailure failure)
{
    if (!co_await Helper::isConnected())
        report(onHttpError_, ErrorType::network, failure);
    co_return Next::pass;
}

AuthErrorInterceptor::AuthErrorInterceptor(HttpErrorCallback onHttpError) : onHttpError_(std::move(onHttpError)) {}

QCoro::Task<HttpInterceptor::Next> AuthErrorInterceptor::onError(HttpFailure failure)
{
    if (failure.status() != 401)
        co_return Next::pass;
    report(onHttpError_, ErrorType::auth, failure);
    co_return Next::reject;
}

CommonErrorInterceptor::CommonErrorInterceptor(HttpErrorCallback onHttpError) : onHttpError_(std::move(onHttpError))
{
}

QCoro::Task<HttpInterceptor::Next> CommonErrorInterceptor::onError(HttpFailure failure)
{
    report(onHttpError_, ErrorType::common, failure);
    co_return Next::pass;
}
