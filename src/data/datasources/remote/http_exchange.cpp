#include "data/datasources/remote/http_exchange.h"

#include "core/utils/errors.h"
#include "data/datasources/remote/http_download_sink.h"
#include "data/datasources/remote/http_form.h"
#include "data/datasources/remote/http_multipart.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <cstring>

namespace {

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

// Qt 6.4's HTTP thread may still read a custom verb after the request that carried it
// was destroyed on this thread; verbs are therefore kept alive for the whole run.
const QByteArray &internedVerb(const QByteArray &method)
{
    static QSet<QByteArray> verbs;
    return *verbs.insert(method.toUpper());
}

// A body Qt can read only once. When a connection closes before any byte of the
// answer arrived, Qt sends the request again on its own; with this body it fails the
// request instead (ContentReSendError), so that a POST is never made twice. Once the
// answer's headers are in, a reset is allowed: Qt asks for one on a 307/308 even when
// it follows no redirect itself, and fails the request when it is refused.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    void allowReset() { answered_ = true; }
    bool isSequential() const override { return true; }
    bool reset() override
    {
        if (!answered_)
            return false;
        at_ = 0;
        return true;
    }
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
    bool answered_ = false;
};

QNetworkReply *sendWithBody(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &method,
                            const QByteArray &body)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneShotBody(body);
    // Qt's post() names a form content type for a body that has none; a custom
    // request sends the headers as they are.
    const bool typed = request.hasRawHeader("content-type");
    QNetworkReply *reply = method == "POST" && typed ? network.post(request, device)
                           : method == "PUT"         ? network.put(request, device)
                                                     : network.sendCustomRequest(request, internedVerb(method), device);
    device->setParent(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, device, [device] { device->allowReset(); });
    return reply;
}

QNetworkRequest qtRequest(const HttpRequest &request)
{
    QNetworkRequest qreq(request.url);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // The manager has no cache, so nothing is loaded from one; the cache load
    // attribute stays at its default, which (unlike AlwaysNetwork) adds no
    // cache-control or pragma header.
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
    return qreq;
}

// Hands the request to Qt; returns the reply and the size of the body sent (-1: none).
std::pair<QNetworkReply *, qint64> start(QNetworkAccessManager &network, const HttpRequest &request)
{
    QNetworkRequest qreq = qtRequest(request);
    if (const auto *parts = std::get_if<HttpMultipartBody>(&request.body)) {
        const MultipartPayload payload = encodeMultipart(*parts);
        qreq.setHeader(QNetworkRequest::ContentTypeHeader, payload.contentType);
        return {sendWithBody(network, qreq, request.method, payload.body), payload.body.size()};
    }
    if (const auto *map = request.mapBody()) {
        // A JSON content type was set by the client's own step; any other (or none,
        // the automatic login) goes form-encoded, with the content type as it is.
        const QByteArray data = request.header("content-type").contains("json") ? map->toJson() : formEncode(*map);
        return {sendWithBody(network, qreq, request.method, data), data.size()};
    }
    if (const auto *bytes = std::get_if<QByteArray>(&request.body))
        return {sendWithBody(network, qreq, request.method, *bytes), bytes->size()};
    if (request.method == "GET")
        return {network.get(qreq), -1};
    if (request.method == "DELETE")
        return {network.deleteResource(qreq), -1};
    if (request.method == "HEAD")
        return {network.head(qreq), -1};
    return {network.sendCustomRequest(qreq, internedVerb(request.method)), -1};
}

HttpHeaders answerHeaders(const QNetworkReply &reply)
{
    HttpHeaders headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        const QByteArray lower = name.toLower();
        if (lower == "set-cookie") {
            // Qt joins several set-cookie headers with newlines.
            for (const QByteArray &one : value.split('\n')) {
                if (!one.trimmed().isEmpty())
                    headers.append({lower, one.trimmed()});
            }
        } else {
            headers.append({lower, value});
        }
    }
    return headers;
}

} // namespace

QCoro::Task<HttpResponse> exchangeOnce(QNetworkAccessManager &network, HttpRequest request, qint64 maxBytes)
{
    const auto [raw, uploadSize] = start(network, request);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw, [](QNetworkReply *r) {
        r->disconnect();
        if (r->isRunning())
            r->abort();
        r->deleteLater();
    });
    QNetworkReply *r = reply.get();
    const auto failure = [&request](const QString &why) {
        return HttpError(QStringLiteral("%1 %2 failed: %3")
                             .arg(QString::fromLatin1(request.method), displayUrl(request.url), why));
    };

    // Qt reports progress at most every few milliseconds and may end with (0, 0);
    // the caller sees real figures only, and always the complete one at the end.
    struct Progress {
        qint64 sent = -1;
        qint64 received = -1;
    } progress;
    if (request.onSendProgress) {
        QObject::connect(r, &QNetworkReply::uploadProgress, r,
                         [report = request.onSendProgress, &progress](qint64 sent, qint64 total) {
                             if (total <= 0 || sent == progress.sent)
                                 return;
                             progress.sent = sent;
                             report(sent, total);
                         });
    }
    if (request.onReceiveProgress) {
        QObject::connect(r, &QNetworkReply::downloadProgress, r,
                         [report = request.onReceiveProgress, &progress](qint64 got, qint64 total) {
                             if (got == progress.received || (got == 0 && total == 0))
                                 return;
                             progress.received = got;
                             report(got, total);
                         });
    }

    // The body is read as it arrives: a 2xx answer of a download goes to its file,
    // everything else into memory. An answer past the ceiling is dropped and the
    // transfer ended (queued: aborting inside Qt's own signal is not safe).
    QByteArray buffer;
    std::optional<DownloadSink> sink;
    qint64 received = 0;
    bool tooLarge = false;
    const QString saveTo = request.saveToFile;
    const auto stopTooLarge = [r, &tooLarge, &buffer, &sink] {
        tooLarge = true;
        buffer.clear();
        sink.reset();
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto drain = [r, &buffer, &sink, &received, &tooLarge, maxBytes, saveTo, stopTooLarge] {
        const QByteArray chunk = r->readAll();
        if (tooLarge)
            return;
        received += chunk.size();
        if (received > maxBytes) {
            stopTooLarge();
            return;
        }
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (saveTo.isEmpty() || status < 200 || status > 299) {
            buffer += chunk;
            return;
        }
        if (!sink)
            sink.emplace(saveTo);
        sink->write(chunk);
    };
    const bool head = request.method == "HEAD";
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, &tooLarge, maxBytes, head, stopTooLarge] {
        if (head)
            return; // the length of an answer that has no body
        bool known = false;
        const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!tooLarge && known && announced > maxBytes)
            stopTooLarge();
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, drain);

    co_await qCoro(r).waitForFinished();
    if (r->bytesAvailable() > 0)
        drain(); // whatever is still buffered in the reply
    r->disconnect(); // no progress after this point

    if (tooLarge)
        throw failure(QStringLiteral("the answer is larger than the limit of %1 bytes").arg(maxBytes));
    const QNetworkReply::NetworkError code = r->error();
    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() || !isStatusError(code))
        throw failure(describeTransportError(code));

    if (request.onSendProgress && uploadSize >= 0 && progress.sent != uploadSize)
        request.onSendProgress(uploadSize, uploadSize);

    HttpResponse response;
    response.status = statusAttribute.toInt();
    response.url = request.url;
    response.headers = answerHeaders(*r);

    // Qt 6.4 now and then reports an answer whose connection closed early as complete
    // (with the bytes it got, or after sending a GET again): the announced length
    // decides. It names the bytes on the wire, so a compressed answer is not compared.
    bool known = false;
    const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    const QByteArray encoding = r->rawHeader("content-encoding").trimmed().toLower();
    const bool plainBytes = encoding.isEmpty() || encoding == "identity";
    const bool hasBody = !head && response.status != 204 && response.status != 304;
    const bool toFile = !saveTo.isEmpty() && response.isSuccess();
    if (known && plainBytes && hasBody && received != announced && !(toFile && sink && sink->failed()))
        throw failure(QStringLiteral("the answer ended early"));

    if (toFile) {
        if (!sink)
            sink.emplace(saveTo); // an empty answer is an empty file
        sink->commit();
    } else {
        response.body = std::move(buffer);
        response.data = decode(response.body, request.responseType);
    }
    co_return response;
}
