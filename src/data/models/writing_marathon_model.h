#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/writing_marathon.h"

#include <QJsonObject>

// A writing marathon as the service sends and receives it. The mode and the
// countdown are local: never written, and a marathon read here is a free-style one
// without countdown.
namespace WritingMarathonModel {

// Reads the object under "data" when there is one. Throws FormatError on a value of
// the wrong type.
WritingMarathon fromJson(const QJsonObject &json);
// Every key in the service's order; the author as its id, absent values as null.
OrderedJsonObject toJson(const WritingMarathon &marathon);

} // namespace WritingMarathonModel
