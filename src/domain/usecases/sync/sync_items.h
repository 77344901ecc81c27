#pragma once

#include "domain/entities/writing_item.h"

// What the synchronisation engine needs to know of notebooks, stories and pages
// beyond their shared fields (id, syncStatus).
namespace sync_items {

template <class T>
T withSyncStatus(T item, SyncItemStatus status)
{
    item.syncStatus = status;
    return item;
}

// The status an item of the first synchronisation is stored with: a page's content
// is downloaded when it is opened, every other item is complete.
inline SyncItemStatus firstSyncStatus(const Notebook &) { return SyncItemStatus::synced; }
inline SyncItemStatus firstSyncStatus(const Story &) { return SyncItemStatus::synced; }
inline SyncItemStatus firstSyncStatus(const Page &page)
{
    return page.type == PageType::page ? SyncItemStatus::onDemand : SyncItemStatus::synced;
}

// Whether the stored item is still the one that was pushed: no local write has
// touched it since. Every local write sets the update time; the edited fields and
// both statuses are compared as well so that two writes within one clock tick are
// still told apart.
inline bool unchangedSince(const Notebook &stored, const Notebook &pushed)
{
    return stored.updated == pushed.updated && stored.syncStatus == pushed.syncStatus &&
           stored.status == pushed.status && stored.title == pushed.title && stored.emojiIcon == pushed.emojiIcon &&
           stored.style == pushed.style;
}

inline bool unchangedSince(const Story &stored, const Story &pushed)
{
    const auto notebookId = [](const Story &s) { return s.notebook ? s.notebook->id : QString(); };
    return stored.updated == pushed.updated && stored.syncStatus == pushed.syncStatus &&
           stored.status == pushed.status && stored.title == pushed.title && stored.emojiIcon == pushed.emojiIcon &&
           stored.order == pushed.order && notebookId(stored) == notebookId(pushed);
}

inline bool unchangedSince(const Page &stored, const Page &pushed)
{
    const auto storyId = [](const Page &p) { return p.story ? p.story->id : QString(); };
    const auto parentId = [](const Page &p) { return p.parent ? p.parent->id : QString(); };
    return stored.updated == pushed.updated && stored.syncStatus == pushed.syncStatus &&
           stored.status == pushed.status && stored.title == pushed.title && stored.content == pushed.content &&
           stored.order == pushed.order && stored.type == pushed.type && storyId(stored) == storyId(pushed) &&
           parentId(stored) == parentId(pushed);
}

} // namespace sync_items
