// The client and its chain: request steps, the transfer with its redirects, response
// steps, and the error steps every failure passes.
#include "data/datasources/remote/http_client.h"

#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "data/datasources/remote/http_exchange.h"
#include "data/datasources/remote/http_redirect.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace {

using Chain = QList<std::shared_ptr<HttpInterceptor>>;

HttpError statusError(const HttpRequest &request, const HttpResponse &response)
{
    const QString address =
        request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return HttpError(QStringLiteral("%1 %2 failed with status %3")
                         .arg(QString::fromLatin1(request.method), address)
                         .arg(response.status),
                     response.status, response.body);
}

// What a step of the chain gave: its value, or the exception it ended with.
template <class T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};

// The one place where the chain catches: every stage is awaited through it, so that a
// failure at any stage reaches the error steps the same way.
template <class T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> stage)
{
    Settled<T> settled;
    try {
        settled.value = co_await std::move(stage);
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

QCoro::Task<HttpRequest> runRequestSteps(Chain chain, HttpRequest request)
{
    for (const auto &step : chain)
        request = co_await step->onRequest(std::move(request));
    co_return request;
}

QCoro::Task<HttpResponse> runResponseSteps(Chain chain, HttpRequest request, HttpResponse response)
{
    for (const auto &step : chain)
        response = co_await step->onResponse(request, std::move(response));
    co_return response;
}

// Runs the error steps, then throws: the failure's error, or the error of a step that
// could not do its own work.
QCoro::Task<void> failThroughErrorSteps(Chain chain, HttpFailure failure)
{
    std::exception_ptr stepError;
    try {
        for (const auto &step : chain) {
            if (co_await step->onError(failure) == HttpInterceptor::Next::reject)
                break;
        }
    } catch (...) {
        stepError = std::current_exception();
    }
    std::rethrow_exception(stepError ? stepError : failure.error);
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager *network)
    : ownNetwork_(network ? nullptr : std::make_unique<QNetworkAccessManager>()),
      network_(network ? network : ownNetwork_.get())
{
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setAutoDeleteReplies(false);
    network_->setTransferTimeout(0);
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    interceptors_.append(std::move(interceptor));
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpResponseType type)
{
    HttpRequest request{.method = "GET", .url = std::move(url), .responseType = type};
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, std::optional<OrderedJsonObject> body)
{
    HttpRequest request{.method = "POST", .url = std::move(url)};
    if (body)
        request.body = std::move(*body);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::put(QUrl url, std::optional<OrderedJsonObject> body)
{
    HttpRequest request{.method = "PUT", .url = std::move(url)};
    if (body)
        request.body = std::move(*body);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::delete_(QUrl url, std::optional<OrderedJsonObject> body)
{
    HttpRequest request{.method = "DELETE", .url = std::move(url)};
    if (body)
        request.body = std::move(*body);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::upload(QUrl url, HttpMultipartBody body, HttpProgress progress, bool intercept)
{
    HttpRequest request{.method = "POST",
                        .url = std::move(url),
                        .body = std::move(body),
                        .onSendProgress = std::move(progress),
                        .intercept = intercept};
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::download(QUrl url, QString filePath, HttpProgress progress)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw StoreError(QStringLiteral("Cannot create the folder for the download (%1)").arg(folder));
    HttpRequest request{.method = "GET",
                        .url = std::move(url),
                        .responseType = HttpResponseType::bytes,
                        .onReceiveProgress = std::move(progress),
                        .saveToFile = std::move(filePath),
                        // A download (a font, a sound) is no call of the service, also where
                        // its host is the service's: its failure is the caller's to show and
                        // a 401 there never signs the user out.
                        .intercept = false};
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // The client's own content-type step, before any interceptor: a map body that
    // only an interceptor creates is therefore sent form-encoded.
    if (request.mapBody() && !request.hasHeader("content-type"))
        request.setHeader("content-type", "application/json");

    if (!request.intercept) {
        HttpResponse response = co_await transfer(request);
        if (!response.isSuccess())
            throw statusError(request, response);
        co_return response;
    }

    // Stages and failures are handed on as named objects: GCC 12 destroys a temporary
    // inside a co_await expression twice. A failure carries the request as sent, or as
    // given when a request step failed, and the answer as it arrived.
    const Chain chain = interceptors_;
    QCoro::Task<HttpRequest> requestSteps = runRequestSteps(chain, request);
    Settled<HttpRequest> prepared = co_await settle(std::move(requestSteps));
    if (prepared.error) {
        HttpFailure failure{request, std::nullopt, prepared.error};
        co_await failThroughErrorSteps(chain, std::move(failure));
    }
    request = std::move(*prepared.value);

    QCoro::Task<HttpResponse> transferring = transfer(request);
    Settled<HttpResponse> answered = co_await settle(std::move(transferring));
    if (answered.error) {
        HttpFailure failure{request, std::nullopt, answered.error};
        co_await failThroughErrorSteps(chain, std::move(failure));
    }
    if (!answered.value->isSuccess()) {
        HttpFailure failure{request, answered.value, std::make_exception_ptr(statusError(request, *answered.value))};
        co_await failThroughErrorSteps(chain, std::move(failure));
    }

    QCoro::Task<HttpResponse> responseSteps = runResponseSteps(chain, request, *answered.value);
    Settled<HttpResponse> read = co_await settle(std::move(responseSteps));
    if (read.error) {
        HttpFailure failure{request, answered.value, read.error};
        co_await failThroughErrorSteps(chain, std::move(failure));
    }
    co_return std::move(*read.value);
}

QCoro::Task<HttpResponse> HttpClient::transfer(HttpRequest request)
{
    const QUrl origin = request.url;
    const qint64 maxBytes = BuildConfig::current().maxResponseBytes;
    QList<HttpRedirect> redirects;
    for (;;) {
        HttpResponse response = co_await exchangeOnce(*network_, request, maxBytes);
        std::optional<HttpRequest> next;
        if (redirects.size() < maxRedirects)
            next = redirectedRequest(request, response, origin);
        if (!next) {
            response.redirects = std::move(redirects);
            co_return response;
        }
        redirects.append(HttpRedirect{request.url, response.status, response.headers});
        request = std::move(*next);
    }
}
