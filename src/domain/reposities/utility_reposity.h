#pragma once

#include "domain/core/data_response.h"

#include <QCoroTask>

class UtilityReposity {
public:
    virtual ~UtilityReposity() = default;
    // The newest desktop version information (an empty map when there is none).
    virtual QCoro::Task<DataResponse<DynamicValue>> checkUpdate() = 0;
    // Writes the file at the address to the path.
    virtual QCoro::Task<DataResponse<DynamicValue>> download(QString url, QString savePath) = 0;
    // The recognised text ("" when nothing was recognised).
    virtual QCoro::Task<DataResponse<QString>> ocr(QString userId, QString imageBase64) = 0;
    // The public address of the uploaded image ("" on failure).
    virtual QCoro::Task<DataResponse<QString>> uploadImageQiniu(QString userId, QString filePath) = 0;
};
