#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "domain/entities/writing_item.h"

// A story as the "Story" collection stores it; the author and the notebook are stored as ids
// and read back as placeholders carrying only the id ("" when none is stored). The pages of a
// story are not stored with it.
namespace StoryModel {

const CollectionSchema &recordSchema();
StoredRow serialize(const Story &story);
Story deserialize(const StoredRow &row);
// One property with the read rules of deserialize, except that a reference gives the stored
// id (none when absent) and no placeholder.
StoredValue deserializeProp(const StoredRow &row, int position);
// The record key: Helper::fastHash of the id.
qint64 getId(const Story &story);
const RecordCodec<Story> &recordCodec();

} // namespace StoryModel
