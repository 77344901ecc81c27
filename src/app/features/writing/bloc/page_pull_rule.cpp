#include "app/features/writing/bloc/page_pull_rule.h"

PullAction pullActionFor(const WritingState &present, const PulledPage &pulled, bool unsavedEdit,
                         const QString &openingPageId)
{
    if (pulled.id.isEmpty() || present.isPageLoadFail())
        return PullAction::ignore;
    // The page read for the opening may predate the pull.
    if (present.status == WritingStatus::loading)
        return pulled.id == openingPageId ? PullAction::hold : PullAction::ignore;
    const Page &open = present.currentPage;
    const bool shown = present.showsPage();
    // A page kept on the server shows its download button, not its text.
    if (!shown || open.id != pulled.id || open.syncStatus == SyncItemStatus::onDemand)
        return PullAction::ignore;
    if (pulled.merged)
        return PullAction::showMerged;
    if (pulled.keptLocal)
        return PullAction::keepBoth;
    if (open.title.trimmed() == pulled.title.trimmed() && open.content == pulled.content)
        return PullAction::ignore;
    if (!unsavedEdit)
        return PullAction::showPulled;
    // The keys waiting were typed on the text the pull replaced: a merge needs it.
    return pulled.localTitle && pulled.localContent ? PullAction::mergeWithEditor : PullAction::keepBothAndVersion;
}
