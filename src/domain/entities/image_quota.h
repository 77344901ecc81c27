#pragma once

#include "core/utils/record.h"

// The user's image-upload quota in bytes.
struct ImageQuota {
    qint64 quotaUsed = 0;
    qint64 quotaTotal = 0;

    // Whether a file of this size may still be uploaded.
    bool allows(qint64 fileSize) const { return quotaUsed < quotaTotal && quotaUsed + fileSize <= quotaTotal; }

    VELU_RECORD(ImageQuota)
};
VELU_FIELDS(ImageQuota, VELU_FIELD(ImageQuota, quotaUsed), VELU_FIELD(ImageQuota, quotaTotal))
