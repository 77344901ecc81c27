#pragma once

#include "core/utils/errors.h"
#include "data/datasources/remote/http_client.h"
#include "domain/core/data_response.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <optional>

// An upload that the object storage refused or that never reached it. message() is
// the storage service's answer body when it sent one, otherwise the transport
// error's text.
class StorageError : public HttpError {
public:
    using HttpError::HttpError;
};

// The utility and vendor endpoints, the object-storage image upload and plain
// downloads. Unlike the other clients it reads the envelope itself and answers the
// endpoint's fallback when the service says no.
class UtilityClient {
public:
    UtilityClient(std::shared_ptr<HttpClient> http, QString baseUrl);

    // GET /utilities/check-desktop-update: the envelope's "data" (a map with
    // "version", "updateContentCN", "updateContentEN", "windowsDownloadUrl") when
    // successful, else an empty map. Transport failures and error statuses throw.
    QCoro::Task<DynamicValue> checkUpdate();
    // POST /vendors/ocr {userId, image}: the recognised text when successful, else "".
    // A "data" that is not a text throws FormatError.
    QCoro::Task<QString> ocr(QString userId, QString image);
    // GET of the full address through the shared client, the 2xx body written to
    // filePath (through a temporary file renamed once the whole answer arrived).
    // Never throws: any failure gives no result and leaves no file behind. Only
    // http and https addresses are fetched.
    QCoro::Task<std::optional<HttpResponse>> download(QString url, QString filePath, HttpProgress progress = {});
    // Asks for an upload token, uploads the file to the object storage with it and
    // the custom variable "x:user", and gives the image's public address. Never
    // throws: every failure gives "", except a storage error whose message names a
    // stored object's key, which gives that object's address on the image host.
    // progress reports the bytes of the upload sent.
    QCoro::Task<QString> uploadImageQiniu(QString userId, QString filePath, HttpProgress progress = {});

    // "key":"..." in a storage error, any letter case.
    static const QRegularExpression &storedKeyPattern();

private:
    // POST /vendors/qiniu/upload/token {userId, fileSize, isDesktop: true}: the
    // envelope's "data" object ("token", "hashId") when successful, else an empty map.
    QCoro::Task<QJsonObject> _qiniuUploadToken(QString userId, qint64 fileSize);
    // The form upload itself; throws StorageError when it fails.
    QCoro::Task<HttpResponse> _putFile(QString token, QString hashId, QString filePath, HttpProgress progress);

    std::shared_ptr<HttpClient> http_;
    QString baseUrl_;
};
