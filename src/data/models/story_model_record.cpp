#include "data/models/story_model_record.h"

#include "core/utils/helper.h"
#include "data/models/notebook_model.h"
#include "data/models/user_model.h"

namespace StoryModel {

namespace {

enum Position { author, created, emojiIcon, id, notebook, order, status, syncStatus, title, updated };

} // namespace

const CollectionSchema &recordSchema()
{
    static const CollectionSchema schema{
        QStringLiteral("Story"),
        {
            {QStringLiteral("author"), PropertyType::text, {}},
            {QStringLiteral("created"), PropertyType::dateTime, {}},
            {QStringLiteral("emojiIcon"), PropertyType::text, {}},
            {QStringLiteral("id"), PropertyType::text, QString()},
            {QStringLiteral("notebook"), PropertyType::text, {}},
            {QStringLiteral("order"), PropertyType::integer, qint64(-1)},
            {QStringLiteral("status"), PropertyType::integer, qint64(0)},
            {QStringLiteral("syncStatus"), PropertyType::byte, qint64(0)},
            {QStringLiteral("title"), PropertyType::text, QString()},
            {QStringLiteral("updated"), PropertyType::dateTime, {}},
        },
        {},
    };
    return schema;
}

StoredRow serialize(const Story &s)
{
    StoredRow row(updated + 1);
    row[author] = s.author ? StoredValue(s.author->id) : StoredValue();
    row[created] = stored::of(s.created);
    row[emojiIcon] = stored::of(s.emojiIcon);
    row[id] = s.id;
    row[notebook] = s.notebook ? StoredValue(s.notebook->id) : StoredValue();
    row[order] = qint64(s.order);
    row[status] = qint64(s.status);
    row[syncStatus] = qint64(enumPosition(s.syncStatus));
    row[title] = s.title;
    row[updated] = stored::of(s.updated);
    return row;
}

StoredValue deserializeProp(const StoredRow &row, int position)
{
    StoredValue value = stored::property(recordSchema(), row, position);
    if (position == syncStatus)
        value = qint64(enumPosition(enumFromPosition<SyncItemStatus>(stored::integer(value))
                                        .value_or(SyncItemStatus::created)));
    return value;
}

Story deserialize(const StoredRow &row)
{
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    Story s;
    s.created = stored::dateTime(prop(created));
    s.emojiIcon = stored::optionalText(prop(emojiIcon));
    s.id = stored::text(prop(id));
    s.order = int(stored::integer(prop(order)));
    s.status = int(stored::integer(prop(status)));
    s.syncStatus = SyncItemStatus(stored::integer(prop(syncStatus)));
    s.title = stored::text(prop(title));
    s.updated = stored::dateTime(prop(updated));
    s.author = UserModel::placeholder(stored::text(prop(author)));
    s.notebook = NotebookModel::placeholder(stored::text(prop(notebook)));
    return s;
}

qint64 getId(const Story &story)
{
    return Helper::fastHash(story.id);
}

const RecordCodec<Story> &recordCodec()
{
    static const RecordCodec<Story> codec{&recordSchema, &serialize, &deserialize};
    return codec;
}

} // namespace StoryModel
