/*
 * Maps a user to and from the positional row of the "User" collection. The enumeration and the
 * schema's property list run in the same order, and both directions address the row through it.
 * Reading goes through deserializeProp for each field, so a single property and a whole user
 * follow the same rules. The token is the one field that doesn't survive a round trip, as
 * serialize blanks it.
 */
#include "data/models/user_model_record.h"

#include "core/utils/helper.h"

namespace UserModel {

namespace {

// Must keep the order of the schema's property list, since the values index both. username stays
// last because serialize derives the row size from it.
enum Position { created, email, id, inviteCode, regisetrPlatform, token, updated, username };

} // namespace

const CollectionSchema &recordSchema()
{
    static const CollectionSchema schema{
        QStringLiteral("User"),
        {
            {QStringLiteral("created"), PropertyType::dateTime, {}},
            {QStringLiteral("email"), PropertyType::text, QString()},
            {QStringLiteral("id"), PropertyType::text, QString()},
            {QStringLiteral("inviteCode"), PropertyType::text, QString()},
            {QStringLiteral("regisetrPlatform"), PropertyType::text, QString()},
            {QStringLiteral("token"), PropertyType::text, QString()},
            {QStringLiteral("updated"), PropertyType::dateTime, {}},
            {QStringLiteral("username"), PropertyType::text, QString()},
        },
        {
            {QStringLiteral("username"), true},
            {QStringLiteral("email"), true},
        },
    };
    return schema;
}

StoredRow serialize(const User &u)
{
    // username is position 7, so the row gets 8 slots, one per property.
    StoredRow row(username + 1);
    row[created] = stored::of(u.created);
    row[email] = u.email;
    row[id] = u.id;
    row[inviteCode] = u.inviteCode;
    row[regisetrPlatform] = u.regisetrPlatform;
    // Never the access token, whatever the caller left in the record.
    row[token] = QString();
    row[updated] = stored::of(u.updated);
    row[username] = u.username;
    return row;
}

StoredValue deserializeProp(const StoredRow &row, int position)
{
    return stored::property(recordSchema(), row, position);
}

User deserialize(const StoredRow &row)
{
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    User u;
    u.created = stored::dateTime(prop(created));
    u.email = stored::text(prop(email));
    u.id = stored::text(prop(id));
    u.inviteCode = stored::text(prop(inviteCode));
    u.regisetrPlatform = stored::text(prop(regisetrPlatform));
    // Rows written by serialize give an empty token here; a row that still holds one passes it on.
    u.token = stored::text(prop(token));
    u.updated = stored::dateTime(prop(updated));
    u.username = stored::text(prop(username));
    return u;
}

// Depends on the id alone, so a changed username or email leaves the key as it was.
qint64 getId(const User &user)
{
    return Helper::fastHash(user.id);
}

const RecordCodec<User> &recordCodec()
{
    static const RecordCodec<User> codec{&recordSchema, &serialize, &deserialize};
    return codec;
}

} // namespace UserModel
