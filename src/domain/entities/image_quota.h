#pragma once

#include "core/utils/record.h"

// The user's image-upload quota in bytes.
struct ImageQuota {
    qint64 quotaUsed = 0;
    qint64 quotaTotal = 0;

    // Whether a file of this size may still be uploaded.
    // Whether a file of this size fits what is left. Told as the room left, so numbers
    // near the 64-bit bound from the service cannot overflow into a yes.
    bool allows(qint64 fileSize) const { return quotaUsed < quotaTotal && fileSize <= room(); }
    qint64 room() const
    {
        const qint64 used = quotaUsed > 0 ? quotaUsed : 0;
        return quotaTotal > used ? quotaTotal - used : 0;
    }

    VELU_RECORD(ImageQuota)
};
VELU_FIELDS(ImageQuota, VELU_FIELD(ImageQuota, quotaUsed), VELU_FIELD(ImageQuota, quotaTotal))
