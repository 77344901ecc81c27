/*
 * Declares the sync repository, which puts log keeping and the server channel behind one
 * interface. The two halves share no state: the log methods use only the store and the channel
 * methods only the client, so the caller records the outcome of a pull or push itself.
 */
#pragma once

#include "domain/reposities/sync_reposity.h"

#include <memory>

class ObjectStoreDataSource;
class SyncClient;

// The sync logs live in the local store (sync_reposity_impl.cpp); pull and push go
// over the socket.io channel of SyncClient (sync_reposity_channel.cpp).
class SyncReposityImpl final : public SyncReposity {
public:
    SyncReposityImpl(ObjectStoreDataSource &store, std::shared_ptr<SyncClient> client);
    ~SyncReposityImpl() override;

    QCoro::Task<DataResponse<SyncLog>> getLastByUser(QString userId) override;
    QCoro::Task<DataResponse<QList<SyncLog>>> getListByUser(QString userId) override;
    QCoro::Task<DataResponse<SyncLog>> create(SyncLog log) override;
    QCoro::Task<DataResponse<bool>> update(SyncLog log) override;
    QCoro::Task<DataResponse<bool>> delete_(QString id) override;
    QCoro::Task<DataResponse<bool>> deleteAll(QList<QString> ids) override;
    QCoro::Task<DataResponse<bool>> checkHasFirstSynced(QString userId) override;

    // Without onPushed an empty handler is passed on to the client.
    QCoro::Task<DataResponse<std::shared_ptr<SyncSocket>>> connect(MessageHandler onPulled, QString userId,
                                                                   MessageHandler onPushed = {}) override;
    // The task ends once the request is handed to the client and carries no pulled data, whereas
    // the push task waits for the client's future.
    QCoro::Task<void> pull(qint64 lastPulledAt, QString schemaVersion, QString userId) override;
    QCoro::Task<void> push(qint64 lastPulledAt, SyncChange<Notebook> notebooks, SyncChange<Page> pages,
                           SyncChange<Story> stories, QString userId) override;

private:
    // Held by reference, so the store must outlive this repository.
    ObjectStoreDataSource &store_;
    std::shared_ptr<SyncClient> client_;
};
