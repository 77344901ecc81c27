#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/card.h"

#include <QJsonObject>

// A card's tag as the service sends it.
namespace TagModel {

// Reads the object under "data" when there is one. The author arrives as an id or a
// user object. Throws FormatError on a value of the wrong type.
Tag fromJson(const QJsonObject &json);
// Every key in the service's order; the author as its id, absent values as null.
OrderedJsonObject toJson(const Tag &tag);
// A tag known only by its id.
Tag placeholder(const QString &id);

} // namespace TagModel
