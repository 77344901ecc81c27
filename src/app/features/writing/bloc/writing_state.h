#pragma once

#include "domain/entities/writing_item.h"

#include <optional>

// What the writing screen shows for the open page. Never stored or sent.
enum class WritingStatus { loading, loaded, pageUpdated, loadFail, empty, deleted };

namespace writing_empty {
// The notebook, story and page that stand in when there is none.
Notebook notebook();
Story story();
Page page();
} // namespace writing_empty

// What the latest pull that changed the open page's text did to it. Every notice has
// a greater serial than the one before (0: none yet), so each one is a change.
struct PagePullNotice {
    quint64 serial = 0;
    // The author's text stayed in the editor and the pulled text became a version of
    // the page; otherwise the pulled text is the page's text now.
    bool keptBoth = false;
    // The pulled text was merged with the author's: the page's text (in the holder's
    // document) is the merge (keptBoth then says only that a title both sides changed
    // did not merge and one of the two is the version). `saveMerge`: the editor held text
    // the store had not
    // yet, so the merge is saved as an edit (the holder does it).
    bool merged = false;
    bool saveMerge = false;
    // With keptBoth: the author's title gave way to the other device's, and the author's
    // page is the version (the text itself is the merge); `textGaveWay`: the author's
    // text did too (the two did not merge).
    bool titleGaveWay = false;
    bool textGaveWay = false;
    // With keptBoth: the page is not the open one (its title; the open page is as it was).
    std::optional<QString> elsewhere;

    bool operator==(const PagePullNotice &) const = default;
};

// The open page with its story and notebook and the screen's status, and the latest
// pull notice; compared by value. A PageLoadFail never equals a plain state.
class WritingState {
public:
    WritingState(Notebook currentNotebook, Story currentStory, Page currentPage, WritingStatus status);

    // The state before anything is read: the empty values, `loading`.
    static WritingState initial();

    Notebook currentNotebook;
    Story currentStory;
    // The open page's fields. Its `content` is empty once the page is open: the text is
    // WritingBloc::document()'s alone, and a copy here would go stale with the next key.
    Page currentPage;
    WritingStatus status;
    // Counts the saved edits of the holder: each save's `pageUpdated` is a new state,
    // even when the page's fields did not change (the editor's text is not held here).
    quint64 saveSerial = 0;
    PagePullNotice pullNotice;

    // A plain state with `status` and what is given; the rest (the save serial and the
    // pull notice too) kept.
    WritingState copyWith(WritingStatus status, std::optional<Notebook> notebook = std::nullopt,
                          std::optional<Story> story = std::nullopt, std::optional<Page> page = std::nullopt) const;

    bool isPageLoadFail() const { return loadFail_; }
    // A page stands in the editor (loaded, or edited since).
    bool showsPage() const { return status == WritingStatus::loaded || status == WritingStatus::pageUpdated; }
    bool operator==(const WritingState &) const = default;

protected:
    bool loadFail_ = false;
};

// The page could not be read: the empty values and `loadFail`.
class PageLoadFail : public WritingState {
public:
    PageLoadFail();
};

QString toString(WritingStatus status);
