#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/card.h"

#include <QJsonObject>

// A slip-box card as the service sends and receives it. References (author, parent,
// root, tags) are sent as ids and may arrive as ids or whole objects; the tags are
// sent as a JSON text inside a string ("cTags") and arrive as a real array.
namespace CardModel {

// Reads the object under "data" when there is one. Throws FormatError on a value of
// the wrong type, on a reference that is neither null, an id nor an object, and on
// "cTags" that is neither null nor an array.
Card fromJson(const QJsonObject &json);
// Keys in the service's order; "created", "updated", "parent" and "root" are left out
// when the card has none, the author is null without one.
OrderedJsonObject toJson(const Card &card);
// A card known only by its id.
Card placeholder(const QString &id);

} // namespace CardModel
