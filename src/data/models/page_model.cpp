/*
 * Translates a page between its JSON form and the entity, including the records it refers to.
 * Reading fills plain fields through a JsonReader and hands references to JsonUtility, which takes
 * a bare id or a whole object. Writing nests the author and story through their own models and
 * calls itself for the parent and the children.
 */
#include "data/models/page_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"

namespace PageModel {

Page fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("Page")), QStringLiteral("Page"));
    // Source of the fallbacks for "order" and "type", which come from the entity's defaults and
    // not from literals here.
    const Page d;
    Page p;
    p.id = r.text("_id");
    p.title = r.text("title");
    p.status = r.integer<int>("status");
    p.pageView = r.integer<int>("pageView");
    p.shareStatus = r.integer<int>("shareStatus");
    p.sharePassword = r.text("sharePassword");
    p.order = r.integer<int>("order", d.order);
    p.isPublished = r.boolean("isPublished");
    // Read as a wide integer and checked before it becomes a PageType, so an unknown number is
    // never cast to the enum. A "type" of 7 gives an empty result, and the error message can still
    // quote the 7.
    const qint64 type = r.integer("type", enumPosition(d.type));
    const auto pageType = enumFromPosition<PageType>(type);
    if (!pageType)
        throw FormatError(QStringLiteral("%1: %2 is not a page type").arg(r.where("type")).arg(type));
    p.type = *pageType;
    p.cover = r.text("cover");
    p.content = r.text("content");
    p.created = r.date("created");
    p.updated = r.date("updated");
    p.publishContent = r.text("publishContent");
    p.publishTitle = r.text("publishTitle");
    p.published = r.date("published");
    p.description = r.text("description");
    // An absent parent leaves p.parent as the entity built it; the other references are assigned
    // their optional directly.
    if (auto parent = JsonUtility::pageFromJson(r.value("parent"), r.where("parent")))
        p.parent = std::move(*parent);
    p.author = JsonUtility::authorFromJson(r.value("author"), r.where("author"));
    p.story = JsonUtility::storyFromJson(r.value("story"), r.where("story"));
    p.children = JsonUtility::pagesFromJson(r.value("children"), r.where("children"));
    p.syncStatus = SyncItemStatus::created;
    return p;
}

// Recursive through both the parent and the children: each nested page is written with its own
// references, and the descent ends at pages that have neither.
OrderedJsonObject toJson(const Page &p)
{
    // Stays null unless the page has a list, so an unknown set of children (null) remains distinct
    // from a known empty one ([]).
    OrderedJson children;
    if (p.children) {
        OrderedJsonArray list;
        for (const Page &child : *p.children)
            list.append(toJson(child));
        children = list;
    }
    return {
        {QStringLiteral("_id"), p.id},
        {QStringLiteral("title"), p.title},
        {QStringLiteral("status"), p.status},
        {QStringLiteral("pageView"), p.pageView},
        {QStringLiteral("shareStatus"), p.shareStatus},
        {QStringLiteral("sharePassword"), p.sharePassword},
        {QStringLiteral("order"), p.order},
        {QStringLiteral("isPublished"), p.isPublished},
        {QStringLiteral("type"), enumPosition(p.type)},
        {QStringLiteral("cover"), p.cover},
        {QStringLiteral("content"), p.content},
        {QStringLiteral("created"), JsonUtility::dateToJson(p.created)},
        {QStringLiteral("updated"), JsonUtility::dateToJson(p.updated)},
        {QStringLiteral("publishContent"), p.publishContent},
        {QStringLiteral("publishTitle"), p.publishTitle},
        {QStringLiteral("published"), JsonUtility::dateToJson(p.published)},
        {QStringLiteral("description"), p.description},
        {QStringLiteral("parent"), p.parent ? OrderedJson(toJson(*p.parent)) : OrderedJson()},
        {QStringLiteral("author"), p.author ? OrderedJson(UserModel::toJson(*p.author)) : OrderedJson()},
        {QStringLiteral("story"), p.story ? OrderedJson(StoryModel::toJson(*p.story)) : OrderedJson()},
        {QStringLiteral("children"), children},
    };
}

// Serves as a reference to a page whose content is not at hand; everything except the id is an
// entity default.
Page placeholder(const QString &id)
{
    Page p;
    p.id = id;
    return p;
}

} // namespace PageModel
