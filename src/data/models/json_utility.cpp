/*
 * Reads references to other records, which the service sends either as bare ids or as whole
 * objects, and writes tags and dates back. Two templates hold the rules for a single reference and
 * for a list; the public functions only pick the record type with its placeholder and fromJson.
 * Those readers may call back into this code, as CardModel::fromJson does for a card's parent, so
 * nested records are read recursively. The where text travels along to name the faulty place in an
 * error.
 */
#include "data/models/json_utility.h"

#include "data/core/json_reader.h"
#include "data/models/card_model.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/models/tag_model.h"
#include "data/models/user_model.h"

#include <QJsonArray>

namespace {

// Null: no reference; a string: the id-only record; an object: the whole record.
template <class R, class Placeholder, class Read>
std::optional<R> referenceFromJson(const QJsonValue &value, const QString &where, Placeholder placeholder, Read read)
{
    if (JsonReader::isAbsent(value))
        return std::nullopt;
    if (value.isString())
        return placeholder(value.toString());
    if (value.isObject())
        return read(value.toObject());
    // wrongType throws and does not return, which is why no return statement follows it.
    JsonReader::wrongType(value, where, "an id or an object");
}

// The list form keeps "absent" apart from "empty": a null gives no list, while [] gives a list
// without elements. Ids and objects may be mixed in one array, and their order is kept.
template <class R, class Placeholder, class Read>
std::optional<QList<R>> referencesFromJson(const QJsonValue &value, const QString &where, Placeholder placeholder,
                                           Read read)
{
    if (JsonReader::isAbsent(value))
        return std::nullopt;
    const QJsonArray array = JsonReader::toArray(value, where);
    QList<R> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (element.isString())
            list.append(placeholder(element.toString()));
        else if (element.isObject())
            list.append(read(element.toObject()));
        else
            JsonReader::wrongType(element, QStringLiteral("%1[%2]").arg(where).arg(i),
                                  "an id or an object");
    }
    return list;
}

} // namespace

std::optional<User> JsonUtility::authorFromJson(const QJsonValue &value, const QString &where)
{
    return referenceFromJson<User>(value, where, UserModel::placeholder, UserModel::fromJson);
}

std::optional<Card> JsonUtility::cardFromJson(const QJsonValue &value, const QString &where)
{
    return referenceFromJson<Card>(value, where, CardModel::placeholder, CardModel::fromJson);
}

std::optional<QList<Tag>> JsonUtility::tagsFromJson(const QJsonValue &value, const QString &where)
{
    return referencesFromJson<Tag>(value, where, TagModel::placeholder, TagModel::fromJson);
}

// The result is JSON text to be sent inside a string, not an array value: tags with the ids a and
// b give a text such as ["a","b"], and no tags give []. Only the ids go out; other tag fields are
// dropped.
QString JsonUtility::tagsToJson(const std::optional<QList<Tag>> &tags)
{
    OrderedJsonArray ids;
    if (tags) {
        for (const Tag &tag : *tags)
            ids.append(tag.id);
    }
    return QString::fromUtf8(OrderedJson(ids).toJson());
}

std::optional<Page> JsonUtility::pageFromJson(const QJsonValue &value, const QString &where)
{
    return referenceFromJson<Page>(value, where, PageModel::placeholder, PageModel::fromJson);
}

std::optional<QList<Page>> JsonUtility::pagesFromJson(const QJsonValue &value, const QString &where)
{
    return referencesFromJson<Page>(value, where, PageModel::placeholder, PageModel::fromJson);
}

std::optional<Story> JsonUtility::storyFromJson(const QJsonValue &value, const QString &where)
{
    return referenceFromJson<Story>(value, where, StoryModel::placeholder, StoryModel::fromJson);
}

std::optional<Notebook> JsonUtility::notebookFromJson(const QJsonValue &value, const QString &where)
{
    return referenceFromJson<Notebook>(value, where, NotebookModel::placeholder, NotebookModel::fromJson);
}

// Without a date this gives a default-constructed OrderedJson, not an empty text.
OrderedJson JsonUtility::dateToJson(const std::optional<DateTime> &date)
{
    return date ? OrderedJson(date->toIso8601String()) : OrderedJson();
}
