#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "data/models/user_model.h"
#include "domain/entities/writing_item.h"

// The stored form of what notebooks, stories and pages have in common. `Position` is
// the record's own enumeration of its properties and names each shared one (author,
// created, id, status, syncStatus, title, updated); the author is stored as its id.
namespace WritingItemRecord {

template <class Position, class Item>
void serializeCommon(StoredRow &row, const Item &item)
{
    row[Position::author] = item.author ? StoredValue(item.author->id) : StoredValue();
    row[Position::created] = stored::of(item.created);
    row[Position::id] = item.id;
    row[Position::status] = qint64(item.status);
    row[Position::syncStatus] = qint64(enumPosition(item.syncStatus));
    row[Position::title] = item.title;
    row[Position::updated] = stored::of(item.updated);
}

// One property with the collection's read rules; a sync status that no member has
// (written by a newer version) reads as created.
template <class Position>
StoredValue property(const CollectionSchema &schema, const StoredRow &row, int position)
{
    StoredValue value = stored::property(schema, row, position);
    if (position == Position::syncStatus)
        value = qint64(enumPosition(enumFromPosition<SyncItemStatus>(stored::integer(value))
                                        .value_or(SyncItemStatus::created)));
    return value;
}

// `prop` reads one property by position, as the record's deserializeProp does.
template <class Position, class Item, class Prop>
void deserializeCommon(Item &item, const Prop &prop)
{
    item.created = stored::dateTime(prop(Position::created));
    item.id = stored::text(prop(Position::id));
    item.status = int(stored::integer(prop(Position::status)));
    item.syncStatus = SyncItemStatus(stored::integer(prop(Position::syncStatus)));
    item.title = stored::text(prop(Position::title));
    item.updated = stored::dateTime(prop(Position::updated));
    item.author = UserModel::placeholder(stored::text(prop(Position::author)));
}

} // namespace WritingItemRecord
