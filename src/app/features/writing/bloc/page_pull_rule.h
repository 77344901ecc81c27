#pragma once

#include "app/features/writing/bloc/writing_state.h"
#include "domain/entities/sync_records.h"

// What the writing holder does when a pull changed a page's text on the server.
enum class PullAction {
    ignore,             // not the open page, or nothing the author would see
    hold,               // the page is being opened: decided again once it is shown
    showPulled,         // no edit since the text was loaded or saved: the pulled text is shown
    keepBoth,           // the store kept the author's text and the pulled one as a version
    keepBothAndVersion, // an edit that cannot be merged: it stays, the pulled text is kept as a version
    showMerged,         // the store merged the pulled text with the author's: the merge is shown
    mergeWithEditor,    // an edit is still to be saved: it is merged with the pulled text against the
                        // text the pull replaced, and the merge is shown and saved
};

// unsavedEdit: an edit of the open page is waiting to be written or being written;
// openingPageId: the page being read to be shown while the state is `loading`.
PullAction pullActionFor(const WritingState &present, const PulledPage &pulled, bool unsavedEdit,
                         const QString &openingPageId);
