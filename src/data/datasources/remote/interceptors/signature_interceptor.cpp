/*
 * Replaces the map body of a request other than GET with its signed form.
 */
#include "data/datasources/remote/interceptors/signature_interceptor.h"

#include "data/datasources/remote/signature.h"

QCoro::Task<HttpRequest> SignatureInterceptor::onRequest(HttpRequest request)
{
    if (request.method.toLower() == "get")
        co_return request;
    // An absent body is signed too, through std::nullopt.
    if (std::holds_alternative<std::monostate>(request.body))
        request.body = Signature::sign(std::nullopt);
    else if (auto *map = std::get_if<OrderedJsonObject>(&request.body))
        request.body = Signature::sign(std::move(*map));
    co_return request;
}
