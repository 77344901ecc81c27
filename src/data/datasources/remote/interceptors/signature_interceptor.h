#pragma once

#include "data/datasources/remote/http_client.h"

// Signs the body of every request whose method is not GET (see Signature). A body
// that is no map (a multipart upload, raw bytes) is left as it is.
class SignatureInterceptor final : public HttpInterceptor {
public:
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;
};
