#pragma once

#include "app/core/state/cubit.h"
#include "domain/core/usecase.h"

#include <QVariantMap>
#include <memory>

// VendorInitial: the only state, which never changes.
struct VendorState {
    bool operator==(const VendorState &) const = default;
};
using VendorInitial = VendorState;

// The front of three server services. None emits a state. Each answers a response
// and never throws: a request that fails outright (the update check and text
// recognition let transport errors through) is a failed response carrying the error.
class VendorCubit : public Cubit<VendorState> {
public:
    using UploadImage = UseCase<QString, UploadParams>;
    using Ocr = UseCase<QString, OCRParams>;
    using CheckUpdate = UseCase<DynamicValue, NoParams>;

    VendorCubit(std::shared_ptr<UploadImage> uploadImageQiniuUseCase, std::shared_ptr<Ocr> ocrUseCase,
                std::shared_ptr<CheckUpdate> checkUpdateUseCase, QObject *parent = nullptr);

    // The update information ("version", "updateContentCN", "updateContentEN",
    // "windowsDownloadUrl"); an empty map when the server gave none.
    QCoro::Task<DataResponse<QVariantMap>> checkUpdate();
    // The recognised text of a Base64 picture; "" when the server answered without success.
    QCoro::Task<DataResponse<QString>> ocr(QString userId, QString image);
    // The public address of the uploaded picture; "" for any failure of the upload.
    QCoro::Task<DataResponse<QString>> uploadImageQiniu(QString userId, QString file);

private:
    std::shared_ptr<UploadImage> uploadImageQiniuUseCase_;
    std::shared_ptr<Ocr> ocrUseCase_;
    std::shared_ptr<CheckUpdate> checkUpdateUseCase_;
};
