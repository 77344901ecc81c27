#pragma once

#include <functional>

#include "domain/core/enums.h"
#include "domain/entities/sync_records.h"
#include "domain/entities/writing_item.h"

#include <optional>

// The events of WritingBloc.
struct WritingEvent {};

// Open a page by id.
struct PageFetched : WritingEvent {
    QString pageId;
};

// Download a page kept on the server only, then show it.
struct PageOnDemandFetched : WritingEvent {
    QString pageId;
    bool refetch = false;
};

// The open page's title or text changed. The editor's edits carry no content: their
// text is the holder's document's, read when the save is written. A text that comes
// with the event (a restored version) replaces the document's.
struct PageUpdated : WritingEvent {
    QString title;
    std::optional<QString> content;
    QString pageId;
    bool refetch = false;
    std::optional<qint64> snapshotInterval; // milliseconds
    // For a restore (refetch): told whether the version now stands in the page.
    std::function<void(bool restored)> restored;
};

// Show a page that was read.
struct PageLoaded : WritingEvent {
    Page page;
};

// An editor setting changed: show the open page again.
struct PageRefreshed : WritingEvent {};

// A page, story or notebook was deleted.
struct WritingItemDeleted : WritingEvent {
    QString id;
    WritingItemType type = WritingItemType::page;
};

// The open notebook was deleted or another was chosen. For a choice the open page's
// waiting edit is written first (and the page stays open while it cannot be).
struct WritingItemEmpty : WritingEvent {
    bool saveFirst = false;
};

// A pull found a page's text changed on the server.
struct PagePulled : WritingEvent {
    PulledPage page;
};
