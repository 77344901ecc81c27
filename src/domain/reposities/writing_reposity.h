#pragma once

#include "domain/core/data_response.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

// What notebooks, stories and pages share; the synchronisation engine uses only this.
template <class T>
class WritingReposity {
public:
    virtual ~WritingReposity() = default;

    // Converts each object as received from the server to an entity.
    virtual QList<T> getListFromJson(const QJsonArray &items) = 0;
    // The stored item, or no data when none is stored; success true.
    virtual QCoro::Task<DataResponse<T>> get(QString id) = 0;
    virtual QCoro::Task<DataResponse<bool>> createMany(QList<T> items) = 0;
    virtual QCoro::Task<DataResponse<bool>> updateMany(QList<T> items) = 0;
    // Soft: status -1 and sync status deleted; hard: the records are removed.
    virtual QCoro::Task<DataResponse<bool>> deleteMany(QList<QString> ids, bool isSoftDelete = true) = 0;
    virtual QCoro::Task<DataResponse<QList<T>>> getCreatedListForSync(QString userId) = 0;
    virtual QCoro::Task<DataResponse<QList<T>>> getUpdatedListForSync(QString userId) = 0;
    virtual QCoro::Task<DataResponse<QList<QString>>> getDeletedListForSync(QString userId) = 0;
};
