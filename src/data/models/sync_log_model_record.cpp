/*
 * Maps a sync log to and from the positional row the object store keeps. The enumeration, the
 * schema's property list and the row share one order, so a position means the same property in all
 * of them. serialize fills the row by position, while deserialize fetches each value through
 * deserializeProp, which applies the schema's read rules, and then converts it to the field's
 * type. recordCodec hands the schema and both directions to the store as one object.
 */
#include "data/models/sync_log_model_record.h"

#include "core/utils/helper.h"
#include "data/models/user_model.h"

namespace SyncLogModel {

namespace {

// These values index both the row and the schema's property list, so a new property goes at the
// same place in both. If user stops being the last entry, the row size in serialize has to follow.
enum Position {
    created,
    currentSchemaVersion,
    enableSchemaVersion,
    id,
    lastPulledAt,
    lastSyncedSchemaVersion,
    message,
    status,
    timestamp,
    updated,
    user,
};

} // namespace

const CollectionSchema &recordSchema()
{
    static const QString noVersion = QStringLiteral("0.0.0");
    static const CollectionSchema schema{
        QStringLiteral("SyncLog"),
        {
            {QStringLiteral("created"), PropertyType::dateTime, {}},
            {QStringLiteral("currentSchemaVersion"), PropertyType::text, noVersion},
            {QStringLiteral("enableSchemaVersion"), PropertyType::text, noVersion},
            {QStringLiteral("id"), PropertyType::text, QString()},
            {QStringLiteral("lastPulledAt"), PropertyType::integer, qint64(0)},
            {QStringLiteral("lastSyncedSchemaVersion"), PropertyType::text, noVersion},
            {QStringLiteral("message"), PropertyType::text, {}},
            {QStringLiteral("status"), PropertyType::integer, qint64(0)},
            {QStringLiteral("timestamp"), PropertyType::integer, {}},
            {QStringLiteral("updated"), PropertyType::dateTime, {}},
            {QStringLiteral("user"), PropertyType::text, {}},
        },
        {},
    };
    return schema;
}

StoredRow serialize(const SyncLog &log)
{
    // user is the last position, 10, which gives 11 slots, one per schema property.
    StoredRow row(user + 1);
    row[created] = stored::of(log.created);
    row[currentSchemaVersion] = log.currentSchemaVersion;
    row[enableSchemaVersion] = log.enableSchemaVersion;
    row[id] = log.id;
    row[lastPulledAt] = log.lastPulledAt;
    row[lastSyncedSchemaVersion] = log.lastSyncedSchemaVersion;
    row[message] = stored::of(log.message);
    // Stored as the number from enumPosition, which deserialize turns back with enumFromPosition.
    row[status] = qint64(enumPosition(log.status));
    row[timestamp] = stored::of(log.timestamp);
    row[updated] = stored::of(log.updated);
    // A log without a user stores an empty value. Reading sets a placeholder regardless, so after
    // a round trip look at the user's id, not at whether a user is set.
    row[user] = log.user ? StoredValue(log.user->id) : StoredValue();
    return row;
}

StoredValue deserializeProp(const StoredRow &row, int position)
{
    return stored::property(recordSchema(), row, position);
}

SyncLog deserialize(const StoredRow &row)
{
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    SyncLog log;
    log.created = stored::dateTime(prop(created));
    log.currentSchemaVersion = stored::text(prop(currentSchemaVersion));
    log.enableSchemaVersion = stored::text(prop(enableSchemaVersion));
    log.id = stored::text(prop(id));
    log.lastPulledAt = stored::integer(prop(lastPulledAt));
    log.lastSyncedSchemaVersion = stored::text(prop(lastSyncedSchemaVersion));
    log.message = stored::optionalText(prop(message));
    // A status no member has (written by a newer version) reads as disconnected.
    log.status = enumFromPosition<SyncStatus>(stored::integer(prop(status))).value_or(SyncStatus::disconnected);
    log.timestamp = stored::optionalInteger(prop(timestamp));
    log.updated = stored::dateTime(prop(updated));
    log.user = UserModel::placeholder(stored::text(prop(user)));
    return log;
}

qint64 getId(const SyncLog &log)
{
    return Helper::fastHash(log.id);
}

const RecordCodec<SyncLog> &recordCodec()
{
    // Holds the addresses of the three functions, so the schema itself is built on the first call
    // to recordSchema.
    static const RecordCodec<SyncLog> codec{&recordSchema, &serialize, &deserialize};
    return codec;
}

} // namespace SyncLogModel
