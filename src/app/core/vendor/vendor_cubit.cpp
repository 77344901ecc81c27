/*
 * Passes three requests to their use cases and turns each answer into a plain response. Each
 * method packs its arguments, awaits the call through guarded, and builds a new response from the
 * answer's data, with an empty map or string for a missing value. The update check and text
 * recognition hand on a failure that carries an error; the upload looks only at the data.
 */
#include "app/core/vendor/vendor_cubit.h"

#include "app/core/state/async.h"

VendorCubit::VendorCubit(std::shared_ptr<UploadImage> uploadImageQiniuUseCase, std::shared_ptr<Ocr> ocrUseCase,
                         std::shared_ptr<CheckUpdate> checkUpdateUseCase, QObject *parent)
    : Cubit(VendorInitial(), parent),
      uploadImageQiniuUseCase_(std::move(uploadImageQiniuUseCase)),
      ocrUseCase_(std::move(ocrUseCase)),
      checkUpdateUseCase_(std::move(checkUpdateUseCase))
{
}

QCoro::Task<DataResponse<QVariantMap>> VendorCubit::checkUpdate()
{
    const NoParams none;
    const DataResponse<DynamicValue> answer = co_await guarded(checkUpdateUseCase_->call(none));
    // Both tests count: an answer without success that carries no failure falls through and ends
    // as ok with an empty map.
    if (!answer.success && answer.failure)
        co_return DataResponse<QVariantMap>::fail(answer.failure);
    const QVariantMap info = answer.data ? answer.data->toMap() : QVariantMap();
    co_return DataResponse<QVariantMap>::ok(info);
}

QCoro::Task<DataResponse<QString>> VendorCubit::ocr(QString userId, QString image)
{
    OCRParams params{.userId = std::move(userId), .image = std::move(image)};
    const DataResponse<QString> answer = co_await guarded(ocrUseCase_->call(std::move(params)));
    if (!answer.success && answer.failure)
        co_return answer;
    const QString text = answer.data.value_or(QString());
    co_return DataResponse<QString>::ok(text);
}

QCoro::Task<DataResponse<QString>> VendorCubit::uploadImageQiniu(QString userId, QString file)
{
    UploadParams params{.userId = std::move(userId), .file = std::move(file)};
    const DataResponse<QString> answer = co_await guarded(uploadImageQiniuUseCase_->call(std::move(params)));
    // A failed upload has no early return here, so callers recognise it by the empty address.
    const QString address = answer.data.value_or(QString());
    co_return DataResponse<QString>::ok(address);
}
