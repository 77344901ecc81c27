#pragma once

#include "domain/reposities/utility_reposity.h"

class ApiDataSource;

// Update check, downloads, text recognition and image upload through UtilityClient.
// Every result is a success; what the client catches gives its fallback data.
class UtilityReposityImpl final : public UtilityReposity {
public:
    explicit UtilityReposityImpl(ApiDataSource &api);

    QCoro::Task<DataResponse<DynamicValue>> checkUpdate() override;
    // data: {"statusCode", "path"} of the finished download, none when it failed (and
    // then no file was written). The file goes exactly to savePath.
    QCoro::Task<DataResponse<DynamicValue>> download(QString url, QString savePath) override;
    QCoro::Task<DataResponse<QString>> ocr(QString userId, QString imageBase64) override;
    QCoro::Task<DataResponse<QString>> uploadImageQiniu(QString userId, QString filePath) override;

private:
    ApiDataSource &api_;
};
