#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "domain/entities/page_version.h"

// A page version as the "PageVersion" collection stores it; pageId is indexed.
namespace PageVersionModel {

const CollectionSchema &recordSchema();
StoredRow serialize(const PageVersion &version);
PageVersion deserialize(const StoredRow &row);
// One property with the read rules of deserialize.
StoredValue deserializeProp(const StoredRow &row, int position);
// The record key: Helper::fastHash of the id.
qint64 getId(const PageVersion &version);
const RecordCodec<PageVersion> &recordCodec();

} // namespace PageVersionModel
