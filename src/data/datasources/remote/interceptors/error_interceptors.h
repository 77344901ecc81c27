#pragma once

#include "data/datasources/remote/http_client.h"
#include "domain/core/http_error_callback.h"

// The error steps that report failures to the application, in the order
// ApiDataSource installs them. Every report is a Failure with message "", error
// code 0 and the request's error as its error object. A callback that throws is
// logged and otherwise ignored: reporting never changes the request's outcome.
//
// Only failures of the service's own origin (baseUrl) are reported and rejected: a
// failure of another host (a font or sound download, also one a redirect led to)
// passes every step untouched and is the caller's alone, so a 401 there never signs
// the user out.

// Reports `network` when the platform says there is no connection, then passes on.
// A connectivity test that fails ends the request with its error.
class NetworkErrorInterceptor final : public HttpInterceptor {
public:
    NetworkErrorInterceptor(HttpErrorCallback onHttpError, QString baseUrl);
    QCoro::Task<Next> onError(HttpFailure failure) override;

private:
    HttpErrorCallback onHttpError_;
    QUrl baseUrl_;
};

// An answer with status 401 is reported as `auth` and rejected: no later error step
// runs (no `common` report, no cookies stored from that answer).
class AuthErrorInterceptor final : public HttpInterceptor {
public:
    AuthErrorInterceptor(HttpErrorCallback onHttpError, QString baseUrl);
    QCoro::Task<Next> onError(HttpFailure failure) override;

private:
    HttpErrorCallback onHttpError_;
    QUrl baseUrl_;
};

// Reports every failure that got this far as `common`, then passes on.
class CommonErrorInterceptor final : public HttpInterceptor {
public:
    CommonErrorInterceptor(HttpErrorCallback onHttpError, QString baseUrl);
    QCoro::Task<Next> onError(HttpFailure failure) override;

private:
    HttpErrorCallback onHttpError_;
    QUrl baseUrl_;
};
