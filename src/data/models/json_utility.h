#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/card.h"
#include "domain/entities/writing_item.h"

#include <QJsonValue>
#include <optional>

// Readers of references that arrive either as a bare id (an id-only record with
// every other field at its default) or as the whole object, and the writers that
// the models share. A reference that is neither null, a string nor an object throws
// FormatError; `where` names the value in its message ("Page.story").
class JsonUtility {
public:
    JsonUtility() = delete;

    static std::optional<User> authorFromJson(const QJsonValue &value, const QString &where = QStringLiteral("author"));
    static std::optional<Card> cardFromJson(const QJsonValue &value, const QString &where = QStringLiteral("card"));
    // Null gives no list; otherwise an array of tag ids or tag objects.
    static std::optional<QList<Tag>> tagsFromJson(const QJsonValue &value,
                                                  const QString &where = QStringLiteral("cTags"));
    // The JSON text of the array of the tags' ids; "[]" without a list.
    static QString tagsToJson(const std::optional<QList<Tag>> &tags);

    static std::optional<Page> pageFromJson(const QJsonValue &value, const QString &where = QStringLiteral("page"));
    // Null gives no list; otherwise an array of page ids or page objects.
    static std::optional<QList<Page>> pagesFromJson(const QJsonValue &value,
                                                    const QString &where = QStringLiteral("children"));
    static std::optional<Story> storyFromJson(const QJsonValue &value, const QString &where = QStringLiteral("story"));
    static std::optional<Notebook> notebookFromJson(const QJsonValue &value,
                                                    const QString &where = QStringLiteral("notebook"));

    // ISO-8601 text, or null for an absent date.
    static OrderedJson dateToJson(const std::optional<DateTime> &date);
    // The referenced record's id, or null without a reference.
    template <class R>
    static OrderedJson idToJson(const std::optional<R> &reference)
    {
        return reference ? OrderedJson(reference->id) : OrderedJson();
    }
};
