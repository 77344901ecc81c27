#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/writing_item.h"

#include <QJsonObject>

// A page as it travels over the sync channel and the REST API. The sync status is
// local: never written, and a page read here is `created`.
namespace PageModel {

// Reads the object under "data" when there is one. The parent, story, author and
// each child arrive as ids or whole objects. Throws FormatError on a value of the
// wrong type and on a "type" that is no page type (0 to 3).
Page fromJson(const QJsonObject &json);
// Every key in the service's order, absent values as null, the type as its index,
// references as whole objects and the children as an array of page objects.
OrderedJsonObject toJson(const Page &page);
// A page known only by its id.
Page placeholder(const QString &id);

} // namespace PageModel
