/*
 * Maps a page version to a flat stored row and back. Position fixes the slot of each value, the
 * schema describes those slots, and the codec joins the schema with the two conversions. The
 * owning page is held as a plain id, so no placeholder is built on reading.
 */
#include "data/models/page_version_model_record.h"

#include "core/utils/helper.h"

namespace PageVersionModel {

namespace {

// Keep in step with the schema's property list, since rows are read by index: pageId is 3 in both
// places.
enum Position { content, created, id, pageId, title, updated };

} // namespace

const CollectionSchema &recordSchema()
{
    // The second list names a property by its text, so renaming "pageId" above means renaming it
    // there as well.
    static const CollectionSchema schema{
        QStringLiteral("PageVersion"),
        {
            {QStringLiteral("content"), PropertyType::text, QString()},
            {QStringLiteral("created"), PropertyType::dateTime, {}},
            {QStringLiteral("id"), PropertyType::text, QString()},
            {QStringLiteral("pageId"), PropertyType::text, QString()},
            {QStringLiteral("title"), PropertyType::text, QString()},
            {QStringLiteral("updated"), PropertyType::dateTime, {}},
        },
        {
            {QStringLiteral("pageId"), false},
        },
    };
    return schema;
}

StoredRow serialize(const PageVersion &v)
{
    // Six slots, from content at 0 to updated at 5; the size follows the last entry.
    StoredRow row(updated + 1);
    row[content] = v.content;
    row[created] = stored::of(v.created);
    row[id] = v.id;
    row[pageId] = v.pageId;
    row[title] = v.title;
    row[updated] = stored::of(v.updated);
    return row;
}

// Goes straight to stored::property, where pages, stories and notebooks pass through
// WritingItemRecord first.
StoredValue deserializeProp(const StoredRow &row, int position)
{
    return stored::property(recordSchema(), row, position);
}

PageVersion deserialize(const StoredRow &row)
{
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    PageVersion v;
    v.content = stored::text(prop(content));
    v.created = stored::dateTime(prop(created));
    v.id = stored::text(prop(id));
    v.pageId = stored::text(prop(pageId));
    v.title = stored::text(prop(title));
    v.updated = stored::dateTime(prop(updated));
    return v;
}

qint64 getId(const PageVersion &version)
{
    return Helper::fastHash(version.id);
}

const RecordCodec<PageVersion> &recordCodec()
{
    static const RecordCodec<PageVersion> codec{&recordSchema, &serialize, &deserialize};
    return codec;
}

} // namespace PageVersionModel
