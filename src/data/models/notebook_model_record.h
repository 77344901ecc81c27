#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "domain/entities/writing_item.h"

// A notebook as the "Notebook" collection stores it; the author is stored as its id and read
// back as a placeholder carrying only the id ("" when none is stored).
namespace NotebookModel {

const CollectionSchema &recordSchema();
StoredRow serialize(const Notebook &notebook);
Notebook deserialize(const StoredRow &row);
// One property with the read rules of deserialize, except that the author gives the stored id
// (none when absent) and no placeholder.
StoredValue deserializeProp(const StoredRow &row, int position);
// The record key: Helper::fastHash of the id.
qint64 getId(const Notebook &notebook);
const RecordCodec<Notebook> &recordCodec();

} // namespace NotebookModel
