#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/writing_item.h"

#include <QJsonObject>

// A notebook as it travels over the sync channel and the REST API. The sync status
// is local: never written, and a notebook read here is `created`.
namespace NotebookModel {

// Reads the object under "data" when there is one. A missing "emojiIcon" stays
// absent. Throws FormatError on a value of the wrong type.
Notebook fromJson(const QJsonObject &json);
// Every key in the service's order, absent values as null, the author as a whole object.
OrderedJsonObject toJson(const Notebook &notebook);
// A notebook known only by its id.
Notebook placeholder(const QString &id);

} // namespace NotebookModel
