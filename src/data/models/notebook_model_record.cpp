/*
 * Maps a notebook to a flat stored row and back. Each value sits at the index given by Position,
 * the schema describes the same slots in the same order, and the codec bundles schema, writer and
 * reader for the store. Fields common to the writing items go through WritingItemRecord; this code
 * adds the icon and the style.
 */
#include "data/models/notebook_model_record.h"

#include "core/utils/helper.h"
#include "data/models/writing_item_record.h"

namespace NotebookModel {

namespace {

// The order must match the property list in recordSchema entry for entry: emojiIcon is 2 in both.
// The enum is unscoped so that its names index a row directly.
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
    // `updated` is the last position, 8, which gives nine slots. A property added after it must
    // take its place here.
    StoredRow row(updated + 1);
    WritingItemRecord::serializeCommon<Position>(row, n);
    row[emojiIcon] = stored::of(n.emojiIcon);
    row[style] = n.style;
    return row;
}

StoredValue deserializeProp(const StoredRow &row, int position)
{
    return WritingItemRecord::property<Position>(recordSchema(), row, position);
}

Notebook deserialize(const StoredRow &row)
{
    // Reading through deserializeProp keeps a whole-record read and a single-property read under
    // the same rules.
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    Notebook n;
    WritingItemRecord::deserializeCommon<Position>(n, prop);
    n.emojiIcon = stored::optionalText(prop(emojiIcon));
    // The entity always has a style; a record stored without one keeps the default "mint".
    if (const auto storedStyle = stored::optionalText(prop(style)))
        n.style = *storedStyle;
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
