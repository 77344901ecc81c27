/*
 * Builds the states the writing holder emits. The initial state and the failed one both start from
 * the same empty notebook, story and page, and differ in status and in the fail flag. A later
 * state comes from copyWith, a const copy with some parts replaced, so the state it is called on
 * stays as it was.
 */
#include "app/features/writing/bloc/writing_state.h"

namespace writing_empty {
Notebook notebook()
{
    return Notebook{.title = QString(), .status = 0, .id = QString(), .style = QStringLiteral("mint"),
                    .syncStatus = SyncItemStatus::created};
}
Story story()
{
    return Story{.title = QString(), .status = 0, .order = -1, .id = QString(), .syncStatus = SyncItemStatus::created};
}
Page page()
{
    return Page{};
}
} // namespace writing_empty

WritingState::WritingState(Notebook notebook, Story story, Page page, WritingStatus status)
    : currentNotebook(std::move(notebook)), currentStory(std::move(story)), currentPage(std::move(page)),
      status(status)
{
}

WritingState WritingState::initial()
{
    return WritingState(writing_empty::notebook(), writing_empty::story(), writing_empty::page(),
                        WritingStatus::loading);
}

WritingState WritingState::copyWith(WritingStatus newStatus, std::optional<Notebook> notebook,
                                    std::optional<Story> story, std::optional<Page> page) const
{
    WritingState next(notebook ? std::move(*notebook) : currentNotebook, story ? std::move(*story) : currentStory,
                      page ? std::move(*page) : currentPage, newStatus);
    // The constructor takes neither serial nor notice, so both are carried over by hand. The pull
    // handlers number a notice from the present one plus 1 (after 3 comes 4), and a copy without
    // it would lose that count. loadFail_ is not carried over.
    next.saveSerial = saveSerial;
    next.pullNotice = pullNotice;
    return next;
}

PageLoadFail::PageLoadFail()
    : WritingState(writing_empty::notebook(), writing_empty::story(), writing_empty::page(), WritingStatus::loadFail)
{
    loadFail_ = true;
}

QString toString(WritingStatus status)
{
    switch (status) {
    case WritingStatus::loading:
        return QStringLiteral("loading");
    case WritingStatus::loaded:
        return QStringLiteral("loaded");
    case WritingStatus::pageUpdated:
        return QStringLiteral("pageUpdated");
    case WritingStatus::loadFail:
        return QStringLiteral("loadFail");
    case WritingStatus::empty:
        return QStringLiteral("empty");
    case WritingStatus::deleted:
        return QStringLiteral("deleted");
    }
    // Reached only by a value that no case above names; the result is then a null QString.
    return {};
}
