#pragma once

#include "core/utils/record.h"

// A stored snapshot of a page's title and content. Built only from stored records.
struct PageVersion {
    QString id;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    QString pageId;
    QString title;
    QString content;

    VELU_RECORD(PageVersion)
};
VELU_FIELDS(PageVersion, VELU_FIELD(PageVersion, id), VELU_FIELD(PageVersion, created),
            VELU_FIELD(PageVersion, updated), VELU_FIELD(PageVersion, pageId), VELU_FIELD(PageVersion, title),
            VELU_FIELD(PageVersion, content))

// Page versions are the only kind of content snapshot.
using ContentVersion = PageVersion;
