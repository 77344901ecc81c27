/*
 * Records how each user's synchronisation went as logs in the local object store. Lookups query
 * the log collection directly, while each change runs in a write transaction. A finished log with
 * lastPulledAt 0 marks the first synchronisation, and logs above 0 tell where the last pull stood,
 * so the two lookups built on them never see the same row.
 */
#include "data/reposities/sync_reposity_impl.h"

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"

namespace {

// The logs of one user; every lookup compares the stored user id exactly.
const QString byUser = QStringLiteral(R"(WHERE "user" = ?1)");

} // namespace

SyncReposityImpl::SyncReposityImpl(ObjectStoreDataSource &store, std::shared_ptr<SyncClient> client)
    : store_(store), client_(std::move(client))
{
}

SyncReposityImpl::~SyncReposityImpl() = default;

// Logs with lastPulledAt 0 are passed over even when they are newer: of a log created at 10 with
// lastPulledAt 500 and one created at 20 with lastPulledAt 0, the first is the answer.
QCoro::Task<DataResponse<SyncLog>> SyncReposityImpl::getLastByUser(QString userId)
{
    // Logs made within one clock tick share `created`: the store key settles which is
    // current, so every lookup answers the same log.
    const std::optional<SyncLog> log = store_.syncLogs().findFirst(
        QStringLiteral(R"(WHERE "user" = ?1 AND "lastPulledAt" > 0 ORDER BY "created" DESC, "store_id" DESC)"),
        {userId});
    // A user without such a log gets a success with no data, so callers must look at the data and
    // not only at the success flag.
    if (!log)
        co_return DataResponse<SyncLog>::ok();
    co_return DataResponse<SyncLog>::ok(*log);
}

QCoro::Task<DataResponse<QList<SyncLog>>> SyncReposityImpl::getListByUser(QString userId)
{
    co_return DataResponse<QList<SyncLog>>::ok(store_.syncLogs().findAll(byUser, {userId}));
}

QCoro::Task<DataResponse<SyncLog>> SyncReposityImpl::create(SyncLog log)
{
    // One clock reading serves both times, so a new log starts with created equal to updated,
    // whatever the caller had set.
    const DateTime now = DateTime::now();
    if (log.id.isEmpty())
        log.id = ObjectId::generate();
    log.created = now;
    log.updated = now;
    // The stored user record has no password.
    if (log.user)
        log.user->password.clear();
    store_.writeTxn([&] { store_.syncLogs().put(log); });
    co_return DataResponse<SyncLog>::ok(log);
}

QCoro::Task<DataResponse<bool>> SyncReposityImpl::update(SyncLog log)
{
    // Reading and rewriting share one transaction, so the row cannot change or vanish between the
    // two steps.
    const bool written = store_.writeTxn([&] {
        std::optional<SyncLog> stored = store_.syncLogs().getById(log.id);
        if (!stored)
            return false;
        // lastPulledAt, user, id and created keep what the log was created with.
        stored->status = log.status;
        // An absent message erases the stored one, and "  done " is stored as "done".
        stored->message = log.message ? std::optional<QString>(log.message->trimmed()) : std::nullopt;
        stored->updated = DateTime::now();
        // These values are copied without a check for absence, so the caller must pass a complete
        // log, not just the changed fields.
        stored->timestamp = log.timestamp;
        stored->currentSchemaVersion = log.currentSchemaVersion;
        stored->enableSchemaVersion = log.enableSchemaVersion;
        stored->lastSyncedSchemaVersion = log.lastSyncedSchemaVersion;
        return store_.syncLogs().put(*stored) > 0;
    });
    co_return written ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
}

QCoro::Task<DataResponse<bool>> SyncReposityImpl::delete_(QString id)
{
    const bool deleted = store_.writeTxn([&] { return store_.syncLogs().deleteById(id); });
    co_return deleted ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
}

QCoro::Task<DataResponse<bool>> SyncReposityImpl::deleteAll(QList<QString> ids)
{
    const qsizetype deleted = store_.writeTxn([&] { return store_.syncLogs().deleteAllById(ids); });
    // The counts are compared after the transaction has ended, so a failed answer undoes nothing:
    // with three ids of which two are stored, those two are gone and the result is still a
    // failure.
    co_return deleted == ids.size() ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
}

// The answer lies in the success flag: a failed response here means that no finished first
// synchronisation is recorded, not that the lookup broke.
QCoro::Task<DataResponse<bool>> SyncReposityImpl::checkHasFirstSynced(QString userId)
{
    const qint64 markers = store_.syncLogs().count(
        QStringLiteral(R"(WHERE "user" = ?1 AND "lastPulledAt" = 0 AND "status" = ?2)"),
        {userId, SyncStatus::finished});
    co_return markers > 0 ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
}
