#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/writing_item.h"

#include <QJsonObject>

// A story as it travels over the sync channel and the REST API. Its pages never
// travel with it, and the sync status is local: never written, and a story read
// here is `created`.
namespace StoryModel {

// Reads the object under "data" when there is one. The author and the notebook
// arrive as ids or whole objects. Throws FormatError on a value of the wrong type.
Story fromJson(const QJsonObject &json);
// Every key in the service's order, absent values as null, references as whole objects.
OrderedJsonObject toJson(const Story &story);
// A story known only by its id.
Story placeholder(const QString &id);

} // namespace StoryModel
