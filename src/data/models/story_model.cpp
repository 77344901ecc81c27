/*
 * Translates a story between its JSON form and the entity. Reading takes plain fields from a
 * JsonReader and lets JsonUtility resolve the author and notebook; writing nests both through
 * their own models, so a story's JSON can contain a notebook that in turn contains its author.
 */
#include "data/models/story_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"
#include "data/models/notebook_model.h"
#include "data/models/user_model.h"

namespace StoryModel {

Story fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("Story")), QStringLiteral("Story"));
    // Provides the fallback for "order" from the entity's own default.
    const Story d;
    Story s;
    s.id = r.text("_id");
    s.title = r.text("title");
    s.status = r.integer<int>("status");
    s.order = r.integer<int>("order", d.order);
    s.created = r.date("created");
    s.updated = r.date("updated");
    s.emojiIcon = r.optionalText("emojiIcon");
    s.author = JsonUtility::authorFromJson(r.value("author"), r.where("author"));
    // A bare id yields a notebook with nothing but its id, so a title found empty here does not
    // prove that the notebook has none.
    s.notebook = JsonUtility::notebookFromJson(r.value("notebook"), r.where("notebook"));
    s.syncStatus = SyncItemStatus::created;
    return s;
}

OrderedJsonObject toJson(const Story &s)
{
    return {
        {QStringLiteral("_id"), s.id},
        {QStringLiteral("title"), s.title},
        {QStringLiteral("status"), s.status},
        {QStringLiteral("order"), s.order},
        {QStringLiteral("created"), JsonUtility::dateToJson(s.created)},
        {QStringLiteral("updated"), JsonUtility::dateToJson(s.updated)},
        {QStringLiteral("emojiIcon"), s.emojiIcon ? OrderedJson(*s.emojiIcon) : OrderedJson()},
        {QStringLiteral("author"), s.author ? OrderedJson(UserModel::toJson(*s.author)) : OrderedJson()},
        {QStringLiteral("notebook"),
         s.notebook ? OrderedJson(NotebookModel::toJson(*s.notebook)) : OrderedJson()},
    };
}

// Lets a page refer to its story by id alone; the remaining fields are entity defaults.
Story placeholder(const QString &id)
{
    Story s;
    s.id = id;
    return s;
}

} // namespace StoryModel
