#pragma once

// An in-memory utility repository: the update information, files to download,
// text recognition and image upload of the server.

#include "domain/reposities/utility_reposity.h"
#include "fakes/fake_reposity_controls.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>

class FakeUtilityReposity final : public UtilityReposity, public FakeReposityControls {
public:
    // The newest desktop version's information, and whether the server answers it.
    QVariantMap updateInfo;
    bool updateAvailable = true;
    // Files the server has, by address; a download of another address fails (no data).
    QHash<QString, QByteArray> remoteFiles;
    // What each download wrote, by the path it was given.
    QHash<QString, QByteArray> writtenFiles;
    QList<QPair<QString, QString>> downloads; // (url, savePath)
    // The text recognised in each Base64 image; others give "".
    QHash<QString, QString> recognised;
    QList<QPair<QString, QString>> ocrCalls; // (user id, image)
    // The public address each uploaded file gets; others fail ("").
    QHash<QString, QString> uploadAddresses;
    QList<QPair<QString, QString>> uploads; // (user id, file)

    QCoro::Task<DataResponse<DynamicValue>> checkUpdate() override
    {
        if (enter(QStringLiteral("checkUpdate")))
            co_return refused<DynamicValue>();
        co_await inFlight(QStringLiteral("checkUpdate"));
        co_return DataResponse<DynamicValue>::ok(updateAvailable ? updateInfo : QVariantMap());
    }

    QCoro::Task<DataResponse<DynamicValue>> download(QString url, QString savePath) override
    {
        if (enter(QStringLiteral("download")))
            co_return refused<DynamicValue>();
        downloads.append({url, savePath});
        co_await inFlight(QStringLiteral("download"));
        const auto it = remoteFiles.constFind(url);
        if (it == remoteFiles.cend())
            co_return DataResponse<DynamicValue>::ok();
        writtenFiles.insert(savePath, *it);
        co_return DataResponse<DynamicValue>::ok(
            QVariantMap{{QStringLiteral("statusCode"), 200}, {QStringLiteral("path"), savePath}});
    }

    QCoro::Task<DataResponse<QString>> ocr(QString userId, QString imageBase64) override
    {
        if (enter(QStringLiteral("ocr")))
            co_return refused<QString>();
        ocrCalls.append({userId, imageBase64});
        co_await inFlight(QStringLiteral("ocr"));
        co_return DataResponse<QString>::ok(recognised.value(imageBase64));
    }

    QCoro::Task<DataResponse<QString>> uploadImageQiniu(QString userId, QString filePath) override
    {
        if (enter(QStringLiteral("uploadImageQiniu")))
            co_return refused<QString>();
        uploads.append({userId, filePath});
        co_await inFlight(QStringLiteral("uploadImageQiniu"));
        co_return DataResponse<QString>::ok(uploadAddresses.value(filePath));
    }
};
