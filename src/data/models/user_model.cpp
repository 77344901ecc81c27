/*
 * Converts a user between the service's JSON and the User entity, and makes the id-only users that
 * stand in for stored references. The spelling of "regisetrPlatform" is part of the JSON format
 * and must match in both directions.
 */
#include "data/models/user_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"

namespace UserModel {

User fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("User")), QStringLiteral("User"));
    User user;
    user.id = r.text("_id");
    user.username = r.text("username");
    user.email = r.text("email");
    user.inviteCode = r.text("inviteCode");
    user.created = r.date("created");
    user.updated = r.date("updated");
    user.regisetrPlatform = r.text("regisetrPlatform");
    user.token = r.text("token");
    return user;
}

// The token is written as it stands here, unlike in the stored record, where serialize blanks it.
OrderedJsonObject toJson(const User &user)
{
    return {
        {QStringLiteral("_id"), user.id},
        {QStringLiteral("username"), user.username},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("inviteCode"), user.inviteCode},
        {QStringLiteral("created"), JsonUtility::dateToJson(user.created)},
        {QStringLiteral("updated"), JsonUtility::dateToJson(user.updated)},
        {QStringLiteral("regisetrPlatform"), user.regisetrPlatform},
        {QStringLiteral("token"), user.token},
    };
}

// Record readers such as SyncLogModel::deserialize call this with a stored id, which may be empty.
User placeholder(const QString &id)
{
    User user;
    user.id = id;
    return user;
}

} // namespace UserModel
