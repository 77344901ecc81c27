/*
 * Passes each request to the utility client and wraps what comes back in a successful
 * DataResponse. Nothing is caught here, so an exception that leaves the client reaches the caller
 * through the awaited task.
 */
#include "data/reposities/utility_reposity_impl.h"

#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/clients/utility_client.h"

#include <QVariantMap>

UtilityReposityImpl::UtilityReposityImpl(ApiDataSource &api) : api_(api) {}

QCoro::Task<DataResponse<DynamicValue>> UtilityReposityImpl::checkUpdate()
{
    DynamicValue update = co_await api_.utility->checkUpdate();
    co_return DataResponse<DynamicValue>::ok(std::move(update));
}

QCoro::Task<DataResponse<DynamicValue>> UtilityReposityImpl::download(QString url, QString savePath)
{
    const std::optional<HttpResponse> answer = co_await api_.utility->download(url, savePath);
    // A failed download is told apart by its missing data, since the success flag is set in both
    // cases.
    if (!answer)
        co_return DataResponse<DynamicValue>::ok();
    // The path is the caller's own savePath, not one read from the answer: status 200 for
    // "/tmp/a.zip" gives {"statusCode": 200, "path": "/tmp/a.zip"}.
    const QVariantMap finished{{QStringLiteral("statusCode"), answer->status}, {QStringLiteral("path"), savePath}};
    co_return DataResponse<DynamicValue>::ok(DynamicValue(finished));
}

QCoro::Task<DataResponse<QString>> UtilityReposityImpl::ocr(QString userId, QString imageBase64)
{
    QString text = co_await api_.utility->ocr(userId, imageBase64);
    co_return DataResponse<QString>::ok(std::move(text));
}

QCoro::Task<DataResponse<QString>> UtilityReposityImpl::uploadImageQiniu(QString userId, QString filePath)
{
    QString address = co_await api_.utility->uploadImageQiniu(userId, filePath);
    co_return DataResponse<QString>::ok(std::move(address));
}
