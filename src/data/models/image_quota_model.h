#pragma once

#include "domain/entities/image_quota.h"

#include <QJsonObject>

// The image-upload quota answer. Read only; keys other than the two sizes are ignored.
namespace ImageQuotaModel {

// Reads the object under "data" when there is one. Throws FormatError on a value of
// the wrong type.
ImageQuota fromJson(const QJsonObject &json);

} // namespace ImageQuotaModel
