#pragma once

#include "domain/core/data_response.h"
#include "domain/core/sync_socket.h"
#include "domain/entities/sync_log.h"
#include "domain/entities/sync_records.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QJsonValue>
#include <functional>
#include <memory>

// The sync logs and the sync channel.
class SyncReposity {
public:
    using MessageHandler = std::function<void(const QJsonValue &)>;
    virtual ~SyncReposity() = default;

    // The newest log whose lastPulledAt is greater than 0, or no data.
    virtual QCoro::Task<DataResponse<SyncLog>> getLastByUser(QString userId) = 0;
    virtual QCoro::Task<DataResponse<QList<SyncLog>>> getListByUser(QString userId) = 0;
    virtual QCoro::Task<DataResponse<SyncLog>> create(SyncLog log) = 0;
    virtual QCoro::Task<DataResponse<bool>> update(SyncLog log) = 0;
    virtual QCoro::Task<DataResponse<bool>> delete_(QString id) = 0;
    virtual QCoro::Task<DataResponse<bool>> deleteAll(QList<QString> ids) = 0;
    // Opens the channel for the user; data is the channel's handle.
    virtual QCoro::Task<DataResponse<std::shared_ptr<SyncSocket>>> connect(MessageHandler onPulled, QString userId,
                                                                           MessageHandler onPushed = {}) = 0;
    virtual QCoro::Task<void> pull(qint64 lastPulledAt, QString schemaVersion, QString userId) = 0;
    virtual QCoro::Task<void> push(qint64 lastPulledAt, SyncChange<Notebook> notebooks, SyncChange<Page> pages,
                                   SyncChange<Story> stories, QString userId) = 0;
    // The answer is the success flag: true when the user has the first-sync marker.
    virtual QCoro::Task<DataResponse<bool>> checkHasFirstSynced(QString userId) = 0;
};
