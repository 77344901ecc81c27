#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "domain/entities/writing_item.h"

// A page as the "Page" collection stores it. References are stored as ids and read
// back as placeholders that carry only the id ("" when none is stored); the children
// as the list of their ids.
namespace PageModel {

const CollectionSchema &recordSchema();
StoredRow serialize(const Page &page);
Page deserialize(const StoredRow &row);
// One property with the read rules of deserialize, except that a reference gives the
// stored id (none when absent) and the children the list of ids, with no placeholder.
StoredValue deserializeProp(const StoredRow &row, int position);
// The record key: Helper::fastHash of the id.
qint64 getId(const Page &page);
const RecordCodec<Page> &recordCodec();

} // namespace PageModel
