#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "domain/entities/sync_log.h"

// A sync log as the "SyncLog" collection stores it; the user is stored as its id and read
// back as a placeholder carrying only the id ("" when none is stored).
namespace SyncLogModel {

const CollectionSchema &recordSchema();
StoredRow serialize(const SyncLog &log);
SyncLog deserialize(const StoredRow &row);
// One property with the read rules of deserialize, except that the user gives the stored id
// (none when absent) and no placeholder.
StoredValue deserializeProp(const StoredRow &row, int position);
// The record key: Helper::fastHash of the id.
qint64 getId(const SyncLog &log);
const RecordCodec<SyncLog> &recordCodec();

} // namespace SyncLogModel
