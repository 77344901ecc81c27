/*
 * Converts a writing marathon between the service's JSON and the entity. Both directions cover the
 * same nine keys, and dates and the author go through JsonUtility so that absent ones have a JSON
 * form.
 */
#include "data/models/writing_marathon_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"

namespace WritingMarathonModel {

WritingMarathon fromJson(const QJsonObject &json)
{
    const QString name = QStringLiteral("WritingMarathon");
    const JsonReader r(JsonReader::unwrapData(json, name), name);
    // Fields not assigned below, the mode and the countdown among them, keep the entity's
    // defaults.
    WritingMarathon m;
    m.id = r.text("_id");
    m.startAt = r.date("startAt");
    m.endAt = r.date("endAt");
    m.duration = r.integer<int>("duration");
    m.wordGoal = r.integer<int>("wordGoal");
    m.wordCount = r.integer<int>("wordCount");
    m.speed = r.integer<int>("speed");
    // Accepts more than toJson gives back: the author is written as an id alone.
    m.author = JsonUtility::authorFromJson(r.value("author"), r.where("author"));
    m.status = r.integer<int>("status");
    return m;
}

OrderedJsonObject toJson(const WritingMarathon &m)
{
    return {
        {QStringLiteral("_id"), m.id},
        {QStringLiteral("startAt"), JsonUtility::dateToJson(m.startAt)},
        {QStringLiteral("endAt"), JsonUtility::dateToJson(m.endAt)},
        {QStringLiteral("duration"), m.duration},
        {QStringLiteral("wordGoal"), m.wordGoal},
        {QStringLiteral("wordCount"), m.wordCount},
        {QStringLiteral("speed"), m.speed},
        {QStringLiteral("author"), JsonUtility::idToJson(m.author)},
        {QStringLiteral("status"), m.status},
    };
}

} // namespace WritingMarathonModel
