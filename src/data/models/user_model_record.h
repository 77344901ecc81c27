#pragma once

#include "data/datasources/local/object_store_schema.h"
#include "domain/entities/user.h"

// A user as the "User" collection stores it. The password is never stored, and the token is
// always written empty: the access token lives in the credential store. A token stored by an
// earlier version still reads back, so that it can be moved there.
namespace UserModel {

const CollectionSchema &recordSchema();
StoredRow serialize(const User &user);
User deserialize(const StoredRow &row);
// One property with the read rules of deserialize.
StoredValue deserializeProp(const StoredRow &row, int position);
// The record key: Helper::fastHash of the id.
qint64 getId(const User &user);
const RecordCodec<User> &recordCodec();

} // namespace UserModel
