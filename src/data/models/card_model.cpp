/*
 * Converts a card between the service's JSON and the Card entity. Reading and writing are not
 * mirror images: references may arrive as whole records, but only their ids are written back.
 * Nested records are read through JsonUtility, which calls fromJson here again for a parent or
 * root card.
 */
#include "data/models/card_model.h"

#include "data/core/json_reader.h"
#include "data/models/json_utility.h"

namespace CardModel {

Card fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("Card")), QStringLiteral("Card"));
    // A default card, kept only to supply the style when the key is missing.
    const Card d;
    Card card;
    card.id = r.text("_id");
    card.title = r.text("title");
    card.status = r.integer<int>("status");
    card.created = r.date("created");
    card.updated = r.date("updated");
    card.style = r.text("style", d.style);
    card.content = r.text("content");
    card.isTop = r.boolean("isTop");
    card.author = JsonUtility::authorFromJson(r.value("author"), r.where("author"));
    // An absent parent leaves the field as constructed; a parent sent as an object is read with
    // its own parent and root, as deep as the answer nests them.
    if (auto parent = JsonUtility::cardFromJson(r.value("parent"), r.where("parent")))
        card.parent = std::move(*parent);
    if (auto root = JsonUtility::cardFromJson(r.value("root"), r.where("root")))
        card.root = std::move(*root);
    card.tags = JsonUtility::tagsFromJson(r.value("cTags"), r.where("cTags"));
    return card;
}

OrderedJsonObject toJson(const Card &card)
{
    OrderedJsonObject json{
        {QStringLiteral("_id"), card.id},
        {QStringLiteral("title"), card.title},
        {QStringLiteral("status"), card.status},
    };
    if (card.created)
        json.insert(QStringLiteral("created"), card.created->toIso8601String());
    if (card.updated)
        json.insert(QStringLiteral("updated"), card.updated->toIso8601String());
    json.insert(QStringLiteral("style"), card.style);
    json.insert(QStringLiteral("content"), card.content);
    json.insert(QStringLiteral("isTop"), card.isTop);
    json.insert(QStringLiteral("author"), JsonUtility::idToJson(card.author));
    if (card.parent)
        json.insert(QStringLiteral("parent"), card.parent->id);
    if (card.root)
        json.insert(QStringLiteral("root"), card.root->id);
    // Missing tags and an empty list are both written as an empty array, so the difference
    // fromJson keeps is lost here.
    json.insert(QStringLiteral("cTags"), JsonUtility::tagsToJson(card.tags));
    return json;
}

Card placeholder(const QString &id)
{
    Card card;
    card.id = id;
    return card;
}

} // namespace CardModel
