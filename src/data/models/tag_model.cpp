/*
 * Converts a card's tag between the service's JSON and the Tag entity. Both directions use the
 * same seven keys, so a key renamed in one has to be renamed in the other.
 */
#include "data/models/tag_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"

namespace TagModel {

Tag fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("Tag")), QStringLiteral("Tag"));
    Tag tag;
    tag.id = r.text("_id");
    tag.title = r.text("title");
    tag.status = r.integer<int>("status");
    tag.created = r.date("created");
    tag.updated = r.date("updated");
    tag.style = r.text("style");
    // An author sent as a whole user object is read here, but toJson writes back just the id, so
    // its other fields don't survive a round trip.
    tag.author = JsonUtility::authorFromJson(r.value("author"), r.where("author"));
    return tag;
}

OrderedJsonObject toJson(const Tag &tag)
{
    return {
        {QStringLiteral("_id"), tag.id},
        {QStringLiteral("title"), tag.title},
        {QStringLiteral("status"), tag.status},
        {QStringLiteral("created"), JsonUtility::dateToJson(tag.created)},
        {QStringLiteral("updated"), JsonUtility::dateToJson(tag.updated)},
        {QStringLiteral("style"), tag.style},
        {QStringLiteral("author"), JsonUtility::idToJson(tag.author)},
    };
}

Tag placeholder(const QString &id)
{
    Tag tag;
    tag.id = id;
    return tag;
}

} // namespace TagModel
