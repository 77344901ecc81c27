/*
 * Reads the used and total sizes of the image quota into an ImageQuota, without comparing one with
 * the other.
 */
#include "data/models/image_quota_model.h"

#include "data/core/json_reader.h"

namespace ImageQuotaModel {

ImageQuota fromJson(const QJsonObject &json)
{
    const JsonReader r(JsonReader::unwrapData(json, QStringLiteral("ImageQuota")), QStringLiteral("ImageQuota"));
    ImageQuota quota;
    quota.quotaUsed = r.integer("quotaUsed");
    quota.quotaTotal = r.integer("quotaTotal");
    return quota;
}

} // namespace ImageQuotaModel
