#include "data/datasources/remote/http_client.h"

#include "core/utils/errors.h"
#include "data/datasources/remote/signature.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <cstring>

namespace {

bool sameName(const QByteArray &a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The address as it may appear in messages: no user info, query or fragment.
QString displayUrl(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString describeTransportError(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError: return QStringLiteral("timed out");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("cancelled");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("TLS handshake failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("network unavailable");
    case QNetworkReply::ProtocolFailure: return QStringLiteral("malformed answer");
    case QNetworkReply::ContentReSendError: return QStringLiteral("connection closed before an answer");
    default: return QStringLiteral("network error %1").arg(int(code));
    }
}

// Errors Qt derives from an answer's status; every other error means no (whole)
// answer arrived.
bool isStatusError(QNetworkReply::NetworkError code)
{
    const int c = int(code);
    if (code == QNetworkReply::ContentReSendError)
        return false; // the connection closed before an answer
    return code == QNetworkReply::NoError || (c >= 201 && c <= 299) || (c >= 401 && c <= 499);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QJsonValue decodeJson(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // Wrapped in an array so that a bare value (true, "text", 3) parses as well.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
        return doc.array().at(0);
    return QJsonValue(QString::fromUtf8(body));
}

QJsonValue decode(const QByteArray &body, HttpResponseType type)
{
    switch (type) {
    case HttpResponseType::json: return decodeJson(body);
    case HttpResponseType::plain: return QJsonValue(QString::fromUtf8(body));
    case HttpResponseType::bytes: break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray formEncode(const OrderedJsonObject &body)
{
    QByteArray out;
    for (const auto &[key, value] : body) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(Signature::valueText(value));
    }
    return out;
}

// A quoted header parameter as browsers write it: quotes and line breaks escaped.
QByteArray quotedParameter(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

// The whole multipart/form-data body in memory (uploads are images of a few MB), so
// that its size is known for the progress and the body can be sent again after a
// redirect. Returns the body and its content type.
std::pair<QByteArray, QByteArray> buildMultipart(const HttpMultipartBody &body)
{
    const QByteArray boundary =
        "----velumark" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
        QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray out;
    for (const HttpFormPart &p : body.parts) {
        const bool isFile = !p.filePath.isEmpty() || !p.fileName.isEmpty();
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedParameter(p.name);
        if (isFile) {
            const QString fileName = p.fileName.isEmpty() ? QFileInfo(p.filePath).fileName() : p.fileName;
            out += "; filename=" + quotedParameter(fileName);
            out += "\r\nContent-Type: " + (p.contentType.isEmpty() ? QByteArray("application/octet-stream") : p.contentType);
        } else if (!p.contentType.isEmpty()) {
            out += "\r\nContent-Type: " + p.contentType;
        }
        out += "\r\n\r\n";
        if (!p.filePath.isEmpty()) {
            QFile file(p.filePath);
            if (!file.open(QIODevice::ReadOnly))
                throw StoreError(QStringLiteral("Cannot read the file to upload (%1)").arg(QFileInfo(p.filePath).fileName()));
            out += file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw StoreError(QStringLiteral("Cannot read the file to upload (%1)").arg(QFileInfo(p.filePath).fileName()));
        } else {
            out += p.value;
        }
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return {out, "multipart/form-data; boundary=" + boundary};
}

HttpError statusError(const HttpRequest &request, const HttpResponse &response)
{
    return HttpError(QStringLiteral("%1 %2 failed with status %3")
                         .arg(QString::fromLatin1(request.method), displayUrl(request.url))
                         .arg(response.status),
                     response.status, response.body);
}

// Qt 6.4's HTTP thread may still read a custom verb after the request that carried it
// was destroyed on this thread; verbs are therefore kept alive for the whole run.
const QByteArray &internedVerb(const QByteArray &method)
{
    static QSet<QByteArray> verbs;
    return *verbs.insert(method.toUpper());
}

// A body Qt can read only once. When a connection closes before any byte of the
// answer arrived, Qt sends the request again on its own; with this body it fails the
// request instead (ContentReSendError), so that a POST is never made twice.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return data_.size() - at_ + QIODevice::bytesAvailable(); }
    qint64 size() const override { return data_.size(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min(max, qint64(data_.size()) - at_);
        if (n <= 0)
            return at_ >= data_.size() ? -1 : 0;
        std::memcpy(out, data_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 at_ = 0;
};

QNetworkReply *sendWithBody(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &method,
                            const QByteArray &body)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneShotBody(body);
    QNetworkReply *reply = method == "POST" ? network.post(request, device)
                           : method == "PUT" ? network.put(request, device)
                                             : network.sendCustomRequest(request, internedVerb(method), device);
    device->setParent(reply);
    return reply;
}

// A download's answer goes to a temporary file beside the target, renamed at the end.
struct FileSink {
    std::unique_ptr<QSaveFile> file;
    bool failed = false;
};

} // namespace

// ---- HttpRequest / HttpResponse -------------------------------------------------

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            return v;
    }
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &h) { return sameName(h.first, name); });
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    const QByteArray lower = name.toLower();
    for (auto &h : headers) {
        if (h.first == lower) {
            h.second = value;
            return;
        }
    }
    headers.append({lower, value});
}

void HttpRequest::removeHeader(QByteArrayView name)
{
    headers.removeIf([&](const auto &h) { return sameName(h.first, name); });
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            return v;
    }
    return {};
}

QList<QByteArray> HttpResponse::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            values.append(v);
    }
    return values;
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

// ---- HttpClient -------------------------------------------------------------------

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
                        .saveToFile = std::move(filePath)};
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

    // Failures are handed on as named objects: GCC 12 destroys an aggregate
    // temporary passed to a coroutine inside co_await twice.
    const auto chain = interceptors_;
    std::exception_ptr error;
    try {
        for (const auto &step : chain)
            request = co_await step->onRequest(std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        HttpFailure failure{request, std::nullopt, error};
        co_await runErrorSteps(std::move(failure));
    }

    std::optional<HttpResponse> response;
    try {
        response = co_await transfer(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        HttpFailure failure{request, std::nullopt, error};
        co_await runErrorSteps(std::move(failure));
    }

    if (!response->isSuccess()) {
        HttpFailure failure{request, response, std::make_exception_ptr(statusError(request, *response))};
        co_await runErrorSteps(std::move(failure));
    }

    try {
        for (const auto &step : chain)
            response = co_await step->onResponse(request, std::move(*response));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        HttpFailure failure{request, response, error};
        co_await runErrorSteps(std::move(failure));
    }
    co_return std::move(*response);
}

QCoro::Task<void> HttpClient::runErrorSteps(HttpFailure failure)
{
    const auto chain = interceptors_;
    std::exception_ptr stepError;
    try {
        for (const auto &step : chain) {
            if (co_await step->onError(failure) == HttpInterceptor::Next::reject)
                break;
        }
    } catch (...) {
        // A step that cannot do its own work ends the request with its error.
        stepError = std::current_exception();
    }
    std::rethrow_exception(stepError ? stepError : failure.error);
}

QCoro::Task<HttpResponse> HttpClient::transfer(HttpRequest request)
{
    const QUrl origin = request.url;
    QList<HttpRedirect> redirects;
    for (;;) {
        HttpResponse response = co_await sendOnce(request);
        const QByteArray location = response.header("location");
        if (!isRedirect(response.status) || location.isEmpty() || redirects.size() >= maxRedirects) {
            response.redirects = std::move(redirects);
            co_return response;
        }
        const QUrl next = request.url.resolved(QUrl::fromEncoded(location));
        const QString scheme = next.scheme().toLower();
        if (!next.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            response.redirects = std::move(redirects);
            co_return response; // not followed: fails as an answer outside 200-299
        }
        redirects.append(HttpRedirect{request.url, response.status, response.headers});

        const bool toGet = response.status == 303 ||
                           ((response.status == 301 || response.status == 302) && request.method == "POST");
        if (toGet && request.method != "HEAD") {
            request.method = "GET";
            request.body = std::monostate();
            request.removeHeader("content-type");
        }
        // Credentials belong to the origin the request was made for.
        if (!isSameOrigin(next, origin)) {
            request.removeHeader("authorization");
            request.removeHeader("cookie");
        }
        request.url = next;
    }
}

QCoro::Task<HttpResponse> HttpClient::sendOnce(HttpRequest request)
{
    QNetworkRequest qreq(request.url);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qreq.setTransferTimeout(0);
    // HTTP/1.1 throughout, the protocol the one-shot bodies and redirects are tested on.
    qreq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    const bool multipart = std::holds_alternative<HttpMultipartBody>(request.body);
    for (const auto &[name, value] : request.headers) {
        if (multipart && name == "content-type")
            continue; // the multipart body names its own boundary
        qreq.setRawHeader(name, value);
    }

    QNetworkReply *raw = nullptr;
    qint64 uploadSize = -1;
    if (const auto *parts = std::get_if<HttpMultipartBody>(&request.body)) {
        const auto [data, type] = buildMultipart(*parts);
        qreq.setHeader(QNetworkRequest::ContentTypeHeader, type);
        uploadSize = data.size();
        raw = sendWithBody(*network_, qreq, request.method, data);
    } else if (const auto *map = request.mapBody()) {
        const QByteArray type = request.header("content-type");
        QByteArray data;
        if (type.contains("json")) {
            data = map->toJson();
        } else {
            data = formEncode(*map);
            if (type.isEmpty())
                qreq.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        }
        uploadSize = data.size();
        raw = sendWithBody(*network_, qreq, request.method, data);
    } else if (const auto *bytes = std::get_if<QByteArray>(&request.body)) {
        uploadSize = bytes->size();
        raw = sendWithBody(*network_, qreq, request.method, *bytes);
    } else if (request.method == "GET") {
        raw = network_->get(qreq);
    } else if (request.method == "DELETE") {
        raw = network_->deleteResource(qreq);
    } else if (request.method == "HEAD") {
        raw = network_->head(qreq);
    } else {
        raw = network_->sendCustomRequest(qreq, internedVerb(request.method));
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) {
        r->disconnect();
        if (r->isRunning())
            r->abort();
        r->deleteLater();
    });

    // Qt reports progress at most every few milliseconds and may end with (0, 0);
    // the caller sees real figures only, and always the complete one at the end.
    struct Progress {
        qint64 sent = -1;
        qint64 received = -1;
    } progress;
    if (request.onSendProgress) {
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                         [report = request.onSendProgress, &progress](qint64 sent, qint64 total) {
                             if (total <= 0 || sent == progress.sent)
                                 return;
                             progress.sent = sent;
                             report(sent, total);
                         });
    }
    if (request.onReceiveProgress) {
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [report = request.onReceiveProgress, &progress](qint64 got, qint64 total) {
                             if (got == progress.received || (got == 0 && total == 0))
                                 return;
                             progress.received = got;
                             report(got, total);
                         });
    }

    // The body is read as it arrives: a 2xx answer of a download goes to its file,
    // everything else into memory.
    QByteArray buffer;
    FileSink sink;
    const QString saveTo = request.saveToFile;
    QNetworkReply *r = reply.get();
    const auto drain = [r, &buffer, &sink, saveTo] {
        const QByteArray chunk = r->readAll();
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (saveTo.isEmpty() || status < 200 || status > 299) {
            buffer += chunk;
            return;
        }
        if (sink.failed)
            return;
        if (!sink.file) {
            sink.file = std::make_unique<QSaveFile>(saveTo);
            sink.file->setDirectWriteFallback(false);
            if (!sink.file->open(QIODevice::WriteOnly)) {
                sink.failed = true;
                return;
            }
        }
        if (sink.file->write(chunk) != chunk.size())
            sink.failed = true;
    };
    QObject::connect(r, &QNetworkReply::readyRead, r, drain);

    co_await qCoro(r).waitForFinished();
    if (r->bytesAvailable() > 0)
        drain(); // whatever is still buffered in the reply

    const QNetworkReply::NetworkError code = r->error();
    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() || !isStatusError(code)) {
        throw HttpError(QStringLiteral("%1 %2 failed: %3")
                            .arg(QString::fromLatin1(request.method), displayUrl(request.url),
                                 describeTransportError(code)));
    }

    r->disconnect(); // no progress after this point
    if (request.onSendProgress && uploadSize >= 0 && progress.sent != uploadSize)
        request.onSendProgress(uploadSize, uploadSize);

    HttpResponse response;
    response.status = statusAttribute.toInt();
    response.url = request.url;
    for (const auto &[name, value] : r->rawHeaderPairs()) {
        const QByteArray lower = name.toLower();
        if (lower == "set-cookie") {
            // Qt joins several set-cookie headers with newlines.
            for (const QByteArray &one : value.split('\n')) {
                if (!one.trimmed().isEmpty())
                    response.headers.append({lower, one.trimmed()});
            }
        } else {
            response.headers.append({lower, value});
        }
    }

    if (!saveTo.isEmpty() && response.isSuccess()) {
        const QString name = QFileInfo(saveTo).fileName();
        if (!sink.file && !sink.failed) { // an empty answer is an empty file
            sink.file = std::make_unique<QSaveFile>(saveTo);
            sink.file->setDirectWriteFallback(false);
            sink.failed = !sink.file->open(QIODevice::WriteOnly);
        }
        // The length names the bytes on the wire; Qt unpacks a compressed answer.
        bool ok = false;
        const qint64 expected = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        const QByteArray encoding = r->rawHeader("content-encoding").trimmed().toLower();
        const bool plainBytes = encoding.isEmpty() || encoding == "identity";
        if (!sink.failed && ok && plainBytes && sink.file->size() != expected) {
            throw HttpError(QStringLiteral("%1 %2 failed: the answer ended early")
                                .arg(QString::fromLatin1(request.method), displayUrl(request.url)));
        }
        if (sink.failed || !sink.file->commit())
            throw StoreError(QStringLiteral("Cannot write the downloaded file (%1)").arg(name));
    } else {
        response.body = std::move(buffer);
        response.data = decode(response.body, request.responseType);
    }
    co_return response;
}
