/*
 * Maps a page to a flat stored row and back, with Position giving the slot of each value and the
 * schema listing the same slots. WritingItemRecord handles the fields shared with notebooks and
 * stories, and the rest are set here. Related pages and the story are reduced to ids on writing
 * and return as placeholders, so a caller that needs their data must load those records itself.
 * The codec hands schema, writer and reader to the store as one unit.
 */
#include "data/models/page_model_record.h"

#include "core/utils/helper.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/models/writing_item_record.h"

namespace PageModel {

namespace {

// Must run parallel to the property list in recordSchema, because a row carries values by index
// and no names. An entry inserted in the middle would shift the later ones, and rows already
// stored under the old positions would be read into the wrong fields. The names also matter:
// WritingItemRecord receives this enum as its template argument.
enum Position {
    author,
    children,
    content,
    cover,
    created,
    description,
    id,
    isPublished,
    order,
    pageView,
    parent,
    publishContent,
    publishTitle,
    published,
    sharePassword,
    shareStatus,
    status,
    story,
    syncStatus,
    title,
    type,
    updated,
    // Added later: after the first layout's positions.
    syncedContent,
    // Append further properties at the end of both this enum and the schema, and adjust the row
    // size in serialize, which is taken from the last entry.
    syncedTitle,
    pushBaseContent,
    pushBaseTitle,
    pushBaseAt,
};

} // namespace

const CollectionSchema &recordSchema()
{
    // Properties that a record may lack have {} as their third value, while the others have one of
    // their own type, such as qint64(-1) for "order". The synced and push base texts are of the
    // first kind, so a missing text stays different from an empty one.
    static const CollectionSchema schema{
        QStringLiteral("Page"),
        {
            {QStringLiteral("author"), PropertyType::text, {}},
            {QStringLiteral("children"), PropertyType::textList, QStringList()},
            {QStringLiteral("content"), PropertyType::text, QString()},
            {QStringLiteral("cover"), PropertyType::text, QString()},
            {QStringLiteral("created"), PropertyType::dateTime, {}},
            {QStringLiteral("description"), PropertyType::text, QString()},
            {QStringLiteral("id"), PropertyType::text, QString()},
            {QStringLiteral("isPublished"), PropertyType::boolean, false},
            {QStringLiteral("order"), PropertyType::integer, qint64(-1)},
            {QStringLiteral("pageView"), PropertyType::integer, qint64(0)},
            {QStringLiteral("parent"), PropertyType::text, {}},
            {QStringLiteral("publishContent"), PropertyType::text, QString()},
            {QStringLiteral("publishTitle"), PropertyType::text, QString()},
            {QStringLiteral("published"), PropertyType::dateTime, {}},
            {QStringLiteral("sharePassword"), PropertyType::text, QString()},
            {QStringLiteral("shareStatus"), PropertyType::integer, qint64(0)},
            {QStringLiteral("status"), PropertyType::integer, qint64(0)},
            {QStringLiteral("story"), PropertyType::text, {}},
            {QStringLiteral("syncStatus"), PropertyType::byte, qint64(0)},
            {QStringLiteral("title"), PropertyType::text, QString()},
            {QStringLiteral("type"), PropertyType::integer, qint64(0)},
            {QStringLiteral("updated"), PropertyType::dateTime, {}},
            {QStringLiteral("syncedContent"), PropertyType::text, {}},
            {QStringLiteral("syncedTitle"), PropertyType::text, {}},
            {QStringLiteral("pushBaseContent"), PropertyType::text, {}},
            {QStringLiteral("pushBaseTitle"), PropertyType::text, {}},
            {QStringLiteral("pushBaseAt"), PropertyType::integer, qint64(0)},
        },
        {},
    };
    return schema;
}

StoredRow serialize(const Page &p)
{
    // A page without a children list and a page with an empty one both store an empty list. The
    // difference, which the JSON form keeps, is lost here.
    QStringList childrenIds;
    if (p.children) {
        childrenIds.reserve(p.children->size());
        for (const Page &child : *p.children)
            childrenIds.append(child.id);
    }
    // pushBaseAt is the last position, 26, so the row has 27 slots. Sizing it by an earlier entry
    // would put the final writes out of range.
    StoredRow row(pushBaseAt + 1);
    // Fills author, created, id, status, syncStatus, title and updated, which is why none of them
    // is set below.
    WritingItemRecord::serializeCommon<Position>(row, p);
    row[children] = childrenIds;
    row[content] = p.content;
    row[cover] = p.cover;
    row[description] = p.description;
    row[isPublished] = p.isPublished;
    row[order] = qint64(p.order);
    row[pageView] = qint64(p.pageView);
    // Only the id is kept, so changes made to the parent object held by this page are not saved
    // with it.
    row[parent] = p.parent ? StoredValue(p.parent->id) : StoredValue();
    row[publishContent] = p.publishContent;
    row[publishTitle] = p.publishTitle;
    row[published] = stored::of(p.published);
    row[sharePassword] = p.sharePassword;
    row[shareStatus] = qint64(p.shareStatus);
    row[story] = p.story ? StoredValue(p.story->id) : StoredValue();
    // Stored as the enumerator's position, so reordering PageType would change the meaning of rows
    // already written.
    row[type] = qint64(enumPosition(p.type));
    row[syncedContent] = stored::of(p.syncedContent);
    row[syncedTitle] = stored::of(p.syncedTitle);
    row[pushBaseContent] = stored::of(p.pushBaseContent);
    row[pushBaseTitle] = stored::of(p.pushBaseTitle);
    row[pushBaseAt] = p.pushBaseAt;
    return row;
}

StoredValue deserializeProp(const StoredRow &row, int position)
{
    return WritingItemRecord::property<Position>(recordSchema(), row, position);
}

Page deserialize(const StoredRow &row)
{
    // Each field passes through deserializeProp, so reading one property alone and reading the
    // whole page cannot drift apart.
    const auto prop = [&row](int position) { return deserializeProp(row, position); };
    Page p;
    WritingItemRecord::deserializeCommon<Position>(p, prop);
    p.content = stored::text(prop(content));
    p.cover = stored::text(prop(cover));
    p.description = stored::text(prop(description));
    p.isPublished = stored::boolean(prop(isPublished));
    // The narrowing loses nothing for rows made by serialize, which widened an int to qint64.
    p.order = int(stored::integer(prop(order)));
    p.pageView = int(stored::integer(prop(pageView)));
    p.publishContent = stored::text(prop(publishContent));
    p.publishTitle = stored::text(prop(publishTitle));
    p.published = stored::dateTime(prop(published));
    p.sharePassword = stored::text(prop(sharePassword));
    p.shareStatus = int(stored::integer(prop(shareStatus)));
    p.syncedContent = stored::optionalText(prop(syncedContent));
    p.syncedTitle = stored::optionalText(prop(syncedTitle));
    p.pushBaseContent = stored::optionalText(prop(pushBaseContent));
    p.pushBaseTitle = stored::optionalText(prop(pushBaseTitle));
    p.pushBaseAt = stored::integer(prop(pushBaseAt));
    // A type no member has (written by a newer version) reads as a plain page.
    p.type = enumFromPosition<PageType>(stored::integer(prop(type))).value_or(PageType::page);

    // The stored order of the ids becomes the order of the children. The list is set even when
    // there are no ids, so a page read here has a children list, possibly empty.
    QList<Page> childPages;
    const QStringList childrenIds = stored::textList(prop(children));
    childPages.reserve(childrenIds.size());
    for (const QString &childId : childrenIds)
        childPages.append(placeholder(childId));
    p.children = std::move(childPages);
    // The parent and the story are set even when none was stored, with "" as the id. Test the id
    // and not just the presence of the reference. Saving such a page again stores "" where the
    // slot was empty before, so code that reads the raw property must expect both.
    p.parent = placeholder(stored::text(prop(parent)));
    p.story = StoryModel::placeholder(stored::text(prop(story)));
    return p;
}

qint64 getId(const Page &page)
{
    return Helper::fastHash(page.id);
}

// One shared codec, created on first use. It refers to the schema by function, so building the
// codec does not itself build the schema.
const RecordCodec<Page> &recordCodec()
{
    static const RecordCodec<Page> codec{&recordSchema, &serialize, &deserialize};
    return codec;
}

} // namespace PageModel
