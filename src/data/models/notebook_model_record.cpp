#include "data/models/notebook_model_record.h"

#include "core/utils/helper.h"
#include "data/models/user_model.h"

namespace NotebookModel {

namespace {

enum Position { author, created, emojiIcon, id, status, style, syncStatus, title, updated };

} // namespace

const CollectionSchema &recordSchema()
{
    static const CollectionSchema schema{
        QStringLiteral("Notebook"),
        {
            {QStringLiteral("author"), PropertyType::text, {}},
            {QStringLiteral("created"), PropertyType::dateTime, {}},
            {QStringLiteral("emojiIcon"), PropertyType::text, {}},
            {QStringLiteral("id"), PropertyType::text, QString()},
            {QStringLiteral("status"), PropertyType::integer, qint64(0)},
            {QStringLiteral("style"), PropertyType::text, {}},
            {QStringLiteral("syncStatus"), PropertyType::byte, qint64(0)},
            {QStringLiteral("title"), PropertyType::text, QString()},
            {QStringLiteral("updated"), PropertyType::dateTime, {}},
        },
        {},
    };
    return schema;
}

StoredRow serialize(const Notebook &n)
{
    StoredRow row(updated + 1);
    row[author] = n.author ? StoredValue(n.author->id) : StoredValue();
    row[created] = stored::of(n.created);
    row[emojiIcon] = stored::of(n.emojiIcon);
    row[id] = n.id;
    row[status] = qint64(n.status);
    row[style] = n.style;
    row[syncStatus] = qint64(enumPosition(n.syncStatus));
    row[title] = n.title;
    row[updated] = stored::of(n.updated);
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

Notebook deserialize(const StoredRow &row)
{
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    Notebook n;
    n.created = stored::dateTime(prop(created));
    n.emojiIcon = stored::optionalText(prop(emojiIcon));
    n.id = stored::text(prop(id));
    n.status = int(stored::integer(prop(status)));
    // The entity always has a style; a record stored without one keeps the default "mint".
    if (const auto storedStyle = stored::optionalText(prop(style)))
        n.style = *storedStyle;
    n.syncStatus = SyncItemStatus(stored::integer(prop(syncStatus)));
    n.title = stored::text(prop(title));
    n.updated = stored::dateTime(prop(updated));
    n.author = UserModel::placeholder(stored::text(prop(author)));
    return n;
}

qint64 getId(const Notebook &notebook)
{
    return Helper::fastHash(notebook.id);
}

const RecordCodec<Notebook> &recordCodec()
{
    static const RecordCodec<Notebook> codec{&recordSchema, &serialize, &deserialize};
    return codec;
}

} // namespace NotebookModel
