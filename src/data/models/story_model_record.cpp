/*
 * Maps a story to a flat stored row and back, using Position for the slots and a schema that lists
 * them in the same order. WritingItemRecord covers the shared fields, leaving the icon, the
 * notebook and the order to this code. The notebook is stored as an id and returns as a
 * placeholder, and the codec passes the whole mapping to the store.
 */
#include "data/models/story_model_record.h"

#include "core/utils/helper.h"
#include "data/models/notebook_model.h"
#include "data/models/writing_item_record.h"

namespace StoryModel {

namespace {

// Must agree with the schema's property list by index, as with notebook at 4. Moving an entry in
// just one of the two would pair values with the wrong property.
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
    // The last position is 9, so the row has ten slots.
    StoredRow row(updated + 1);
    WritingItemRecord::serializeCommon<Position>(row, s);
    row[emojiIcon] = stored::of(s.emojiIcon);
    // Without a notebook the slot holds an empty value and not an empty text. Edits to the
    // notebook object itself are not saved through the story.
    row[notebook] = s.notebook ? StoredValue(s.notebook->id) : StoredValue();
    row[order] = qint64(s.order);
    return row;
}

StoredValue deserializeProp(const StoredRow &row, int position)
{
    return WritingItemRecord::property<Position>(recordSchema(), row, position);
}

Story deserialize(const StoredRow &row)
{
    // Shares the rules of deserializeProp, so both ways of reading a record agree.
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    Story s;
    WritingItemRecord::deserializeCommon<Position>(s, prop);
    s.emojiIcon = stored::optionalText(prop(emojiIcon));
    s.order = int(stored::integer(prop(order)));
    // Set even when no notebook was stored, then with "" as its id. Check the id to learn whether
    // the story belongs to a notebook.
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
