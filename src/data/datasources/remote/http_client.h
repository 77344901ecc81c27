#pragma once

#include "data/core/ordered_json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class QNetworkAccessManager;
class HttpInterceptor;

// Header lists keep the order in which headers were set; names are compared
// without regard to case and stored in lower case.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// How the body of an answer is decoded into HttpResponse::data.
enum class HttpResponseType {
    json,  // JSON value; a body that is no JSON becomes its text; an empty body stays undefined
    plain, // the UTF-8 text of the body
    bytes, // nothing decoded: read HttpResponse::body
};

// One part of a multipart/form-data body: a text field (fileName and filePath
// empty), or a file given by its path (read when the request is sent) or by its
// bytes. The whole body is built in memory: uploads are images of a few MB.
struct HttpFormPart {
    QString name;
    QByteArray value;
    QString filePath;
    QString fileName;        // the part's "filename"; the file's own name when empty
    QByteArray contentType;  // "application/octet-stream" for files when empty
};

struct HttpMultipartBody {
    QList<HttpFormPart> parts;
};

// No body; a map (sent as JSON when its content type says JSON, form-encoded
// otherwise); raw bytes; a multipart form.
using HttpBody = std::variant<std::monostate, OrderedJsonObject, QByteArray, HttpMultipartBody>;

// Bytes done and bytes in all (-1 when unknown).
using HttpProgress = std::function<void(qint64 done, qint64 total)>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url; // the full address, query included
    HttpHeaders headers;
    HttpBody body;
    HttpResponseType responseType = HttpResponseType::json;
    HttpProgress onSendProgress;
    HttpProgress onReceiveProgress;
    // When set, the body of a 2xx answer is written to this file through a temporary
    // file that is renamed only once the whole answer has arrived; any failure leaves
    // no file behind (and an earlier file at that path untouched).
    QString saveToFile;
    // False for calls that are not calls of the service (the object-storage upload):
    // no interceptor runs, so nothing is signed, no token or cookie is added and no
    // failure is reported.
    bool intercept = true;

    QByteArray header(QByteArrayView name) const; // "" when not set
    bool hasHeader(QByteArrayView name) const;
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces
    void removeHeader(QByteArrayView name);
    const OrderedJsonObject *mapBody() const { return std::get_if<OrderedJsonObject>(&body); }
};

// A redirect answer that the client followed.
struct HttpRedirect {
    QUrl url; // the address that answered with the redirect
    int status = 0;
    HttpHeaders headers;
};

struct HttpResponse {
    int status = 0;
    QUrl url; // the final address, after redirects
    HttpHeaders headers;
    QByteArray body;   // the raw bytes (empty when written to a file)
    QJsonValue data;   // decoded as the request's responseType asked
    QList<HttpRedirect> redirects;

    QByteArray header(QByteArrayView name) const;     // the first value, "" when none
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// A request that failed, on its way through the error steps. error is an HttpError
// for a transport failure (status 0) or an answer outside 200-299; when a step of
// the chain itself failed (the cookie store could not be read), it is that step's
// exception. response is present whenever an answer arrived.
struct HttpFailure {
    HttpRequest request;
    std::optional<HttpResponse> response;
    std::exception_ptr error;

    int status() const { return response ? response->status : 0; }
};

// One link of the client's chain. Requests pass onRequest in chain order, answers
// (status 200-299) pass onResponse in chain order, and failures pass onError in
// chain order until a step rejects.
class HttpInterceptor {
public:
    enum class Next { pass, reject };
    virtual ~HttpInterceptor() = default;

    // Returns the request to send on. Throwing fails the request (the failure then
    // passes the error steps).
    virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request) { co_return request; }
    virtual QCoro::Task<HttpResponse> onResponse(HttpRequest request, HttpResponse response)
    {
        Q_UNUSED(request);
        co_return response;
    }
    // reject: no later error step runs; the request fails with failure.error.
    virtual QCoro::Task<Next> onError(HttpFailure failure)
    {
        Q_UNUSED(failure);
        co_return Next::pass;
    }
};

// The one HTTP client of the program, over QNetworkAccessManager, with an explicit
// interceptor chain so that the order of signing, token, cookies and error reports
// is visible in one place (ApiDataSource builds it).
//
// - No base URL, no default headers, no time-outs.
// - 200-299 is success; any other status fails the request with an HttpError that
//   carries the status and the body; a transport failure gives an HttpError with
//   status 0. Failures are thrown after the error steps have run.
// - Redirects (301, 302, 303, 307, 308) are followed here, at most maxRedirects, not
//   by Qt, by the rules of redirectedRequest (http_redirect.h): never from https to
//   http, never to another origin with a body, without "authorization" and "cookie"
//   on another origin.
// - An answer (in memory or written to a download's file) larger than
//   BuildConfig::maxResponseBytes fails with an HttpError (status 0); nothing of it
//   is kept.
// - A map body gets "content-type: application/json" before the interceptors run,
//   unless a content type is set already; a map body that only an interceptor
//   created is sent form-encoded, without a content type.
// - Qt's own cookie jar, cache, authentication cache and redirect handling are kept
//   out, and none of them adds a header (see exchangeOnce, http_exchange.h).
//
// Everything runs on the thread that owns the client; several requests may be in
// flight at once.
class HttpClient {
public:
    static constexpr int maxRedirects = 5;

    // Uses the given manager (not owned) or, when null, one of its own.
    explicit HttpClient(QNetworkAccessManager *network = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Appends a link to the chain; the chain is built once at start-up.
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const QList<std::shared_ptr<HttpInterceptor>> &interceptors() const { return interceptors_; }

    // Sends the request through the chain. Returns the answer (status 200-299);
    // throws HttpError (or the exception of a failed step) otherwise.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QUrl url, HttpResponseType type = HttpResponseType::json);
    QCoro::Task<HttpResponse> post(QUrl url, std::optional<OrderedJsonObject> body = std::nullopt);
    QCoro::Task<HttpResponse> put(QUrl url, std::optional<OrderedJsonObject> body = std::nullopt);
    QCoro::Task<HttpResponse> delete_(QUrl url, std::optional<OrderedJsonObject> body = std::nullopt);
    // A multipart/form-data POST; progress reports the bytes sent.
    QCoro::Task<HttpResponse> upload(QUrl url, HttpMultipartBody body, HttpProgress progress = {},
                                     bool intercept = true);
    // A GET whose 2xx body is written to filePath (see HttpRequest::saveToFile);
    // the parent folder is created when missing. The response's body stays empty.
    QCoro::Task<HttpResponse> download(QUrl url, QString filePath, HttpProgress progress = {});

    QNetworkAccessManager &network() const { return *network_; }

private:
    // The request and the redirects it is followed through.
    QCoro::Task<HttpResponse> transfer(HttpRequest request);

    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    QNetworkAccessManager *network_;
    QList<std::shared_ptr<HttpInterceptor>> interceptors_;
};

// Whether both addresses have the same scheme, host and port (the default port of
// the scheme counts as given).
bool isSameOrigin(const QUrl &a, const QUrl &b);
