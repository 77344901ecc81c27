/*
 * Translates a notebook between its JSON form and the entity. Reading goes through a JsonReader
 * that can name the failing field, while JsonUtility decodes the dates and the author reference;
 * writing nests the author's own JSON.
 */
#include "data/models/notebook_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"
#include "data/models/user_model.h"

namespace NotebookModel {

Notebook fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("Notebook")), QStringLiteral("Notebook"));
    // A default-built notebook supplies the fallback style, so that default stays defined in the
    // entity alone.
    const Notebook d;
    Notebook n;
    n.id = r.text("_id");
    n.title = r.text("title");
    n.status = r.integer<int>("status");
    n.created = r.date("created");
    n.updated = r.date("updated");
    n.emojiIcon = r.optionalText("emojiIcon");
    n.style = r.text("style", d.style);
    n.author = JsonUtility::authorFromJson(r.value("author"), r.where("author"));
    n.syncStatus = SyncItemStatus::created;
    return n;
}

OrderedJsonObject toJson(const Notebook &n)
{
    return {
        {QStringLiteral("_id"), n.id},
        {QStringLiteral("title"), n.title},
        {QStringLiteral("status"), n.status},
        {QStringLiteral("created"), JsonUtility::dateToJson(n.created)},
        {QStringLiteral("updated"), JsonUtility::dateToJson(n.updated)},
        {QStringLiteral("emojiIcon"), n.emojiIcon ? OrderedJson(*n.emojiIcon) : OrderedJson()},
        {QStringLiteral("style"), n.style},
        {QStringLiteral("author"), n.author ? OrderedJson(UserModel::toJson(*n.author)) : OrderedJson()},
    };
}

// Only the id is meaningful here. The other fields hold entity defaults, so treat the result as a
// reference and not as the notebook's data.
Notebook placeholder(const QString &id)
{
    Notebook n;
    n.id = id;
    return n;
}

} // namespace NotebookModel
