/*
 * Update check, text recognition, image upload and file download. Unlike the other REST clients,
 * these methods unwrap the envelope themselves and return plain values, with an empty value
 * standing for a refusal. An image upload takes two requests: the service grants a token, then the
 * file goes to the configured upload host with it. checkUpdate and ocr let exceptions through,
 * while uploadImageQiniu and download turn them into an empty result.
 */
#include "data/datasources/remote/clients/utility_client.h"

#include "core/utils/build_config.h"
#include "data/core/json_reader.h"
#include "data/datasources/remote/clients/rest_endpoint.h"

#include <QFileInfo>
#include <QVariantMap>

namespace {

// The "success" member of an envelope the client unwraps itself.
bool envelopeSuccess(const QJsonObject &body)
{
    // A missing or null flag counts as false, so an answer without "success" is handled as a
    // refusal.
    return JsonReader(body, QStringLiteral("Envelope")).boolean("success", false);
}

} // namespace

UtilityClient::UtilityClient(std::shared_ptr<HttpClient> http, QString baseUrl)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl))
{
}

// Captures the text between the quotes after "key": from {"key":"a1.png"} it takes a1.png. Spaces
// around the colon do not match, and an empty key does not either, because at least one character
// is required.
const QRegularExpression &UtilityClient::storedKeyPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\"key\":\"([^\"]+)\""),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    return pattern;
}

QCoro::Task<DynamicValue> UtilityClient::checkUpdate()
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/utilities/check-desktop-update"));
    const HttpResponse response = co_await http_->get(url);
    const QJsonObject body = RestEndpoint::bodyObject(response, QStringLiteral("check-desktop-update"));
    // A refusal and an absent "data" both give an empty map, so a caller that expects a map need
    // not handle a null value.
    if (!envelopeSuccess(body))
        co_return DynamicValue(QVariantMap());
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (JsonReader::isAbsent(data))
        co_return DynamicValue(QVariantMap());
    // Converted as it stands: an object becomes a QVariantMap, but an array or a plain value keeps
    // its own kind.
    co_return data.toVariant();
}

QCoro::Task<QString> UtilityClient::ocr(QString userId, QString image)
{
    OrderedJsonObject request{{QStringLiteral("userId"), userId}, {QStringLiteral("image"), image}};
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/vendors/ocr"));
    const HttpResponse response = co_await http_->post(url, request);
    const QJsonObject body = RestEndpoint::bodyObject(response, QStringLiteral("ocr"));
    // An empty string therefore means either a refusal or an answer without text; the caller
    // cannot tell them apart.
    if (!envelopeSuccess(body))
        co_return QString();
    co_return JsonReader(body, QStringLiteral("OCR")).text("data");
}

QCoro::Task<QJsonObject> UtilityClient::_qiniuUploadToken(QString userId, qint64 fileSize)
{
    OrderedJsonObject request{{QStringLiteral("userId"), userId},
                              {QStringLiteral("fileSize"), fileSize},
                              {QStringLiteral("isDesktop"), true}};
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/vendors/qiniu/upload/token"));
    const HttpResponse response = co_await http_->post(url, request);
    const QJsonObject body = RestEndpoint::bodyObject(response, QStringLiteral("upload token"));
    if (!envelopeSuccess(body))
        co_return QJsonObject();
    // A missing "data" becomes an empty object, the same as a refusal, and uploadImageQiniu stops
    // on either.
    co_return JsonReader(body, QStringLiteral("UploadToken")).object("data").value_or(QJsonObject());
}

QCoro::Task<HttpResponse> UtilityClient::_putFile(QString token, QString hashId, QString filePath,
                                                  HttpProgress progress)
{
    const QUrl host(BuildConfig::current().uploadHost, QUrl::StrictMode);
    // isValid() alone would accept a relative address or another scheme, so the scheme is tested
    // too. Throwing here keeps the token from being sent anywhere.
    if (!host.isValid() || (host.scheme() != QLatin1String("https") && host.scheme() != QLatin1String("http")))
        throw StorageError(QStringLiteral("No usable upload host is configured"));
    // No object key of our own: the token decides the stored name. The file goes last,
    // after the fields the storage reads before it.
    HttpMultipartBody body;
    body.parts.append(HttpFormPart{.name = QStringLiteral("token"), .value = token.toUtf8()});
    body.parts.append(HttpFormPart{.name = QStringLiteral("x:user"), .value = hashId.toUtf8()});
    body.parts.append(HttpFormPart{.name = QStringLiteral("file"),
                                   .filePath = filePath,
                                   .fileName = QFileInfo(filePath).fileName()});
    try {
        co_return co_await http_->upload(host, std::move(body), std::move(progress), false);
    } catch (const HttpError &error) {
        // The storage's answer becomes the message of the StorageError because uploadImageQiniu
        // searches that message for a stored key. With an empty body the transport's own message
        // is used instead.
        const QString answer = QString::fromUtf8(error.body());
        throw StorageError(answer.isEmpty() ? error.message() : answer, error.status(), error.body());
    }
}

// Returns the image's address, or an empty string whatever went wrong. Members are used again
// after the first co_await, so this client must stay alive until the task has finished.
QCoro::Task<QString> UtilityClient::uploadImageQiniu(QString userId, QString filePath, HttpProgress progress)
{
    if (userId.isEmpty())
        co_return QString();
    try {
        // Checked before a token is requested, so a missing file, a folder or an unreadable file
        // costs no request.
        const QFileInfo file(filePath);
        if (!file.isFile() || !file.isReadable())
            co_return QString();
        const QJsonObject grant = co_await _qiniuUploadToken(userId, file.size());
        if (grant.isEmpty())
            co_return QString();
        const JsonReader r(grant, QStringLiteral("UploadToken"));
        const QString token = r.text("token");
        const QString hashId = r.text("hashId");
        // Both values go into the upload form, so a grant lacking either one ends here before the
        // file is sent.
        if (token.isEmpty() || hashId.isEmpty())
            co_return QString();

        const HttpResponse stored = co_await _putFile(token, hashId, filePath, std::move(progress));
        if (!stored.data.isObject())
            co_return QString();
        const QJsonObject answer = stored.data.toObject();
        const QJsonValue success = answer.value(QStringLiteral("success"));
        // Only a JSON boolean true counts; the text "true" or the number 1 is treated as a
        // failure.
        if (answer.isEmpty() || !success.isBool() || !success.toBool())
            co_return QString();
        const QJsonValue data = answer.value(QStringLiteral("data"));
        // When "data" is no object or has no "url", the value is not a string and the result is
        // empty.
        const QJsonValue url = data.isObject() ? data.toObject().value(QStringLiteral("url")) : QJsonValue();
        co_return url.isString() ? url.toString() : QString();
    } catch (const StorageError &error) {
        // A refused upload may still name the object that holds this very file
        // (the storage keeps one object per content): its address is the answer.
        const QRegularExpressionMatch match = storedKeyPattern().match(error.message());
        // The key is appended directly, so imageHost must already end with any separator it needs:
        // key a1.png gives imageHost followed by a1.png.
        if (match.hasMatch())
            co_return BuildConfig::current().imageHost + match.captured(1);
        // Reached when the error names no key, for example when _putFile found no usable upload
        // host.
        co_return QString();
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<std::optional<HttpResponse>> UtilityClient::download(QString url, QString filePath, HttpProgress progress)
{
    // Only absolute http and https addresses pass, which rules out local file addresses; an empty
    // target path is refused before the request as well.
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")) ||
        filePath.isEmpty())
        co_return std::nullopt;
    try {
        // Awaited inside the try so that a failure during the transfer is also caught and becomes
        // nullopt, the same result as a rejected address.
        co_return co_await http_->download(address, filePath, std::move(progress));
    } catch (...) {
        co_return std::nullopt;
    }
}
