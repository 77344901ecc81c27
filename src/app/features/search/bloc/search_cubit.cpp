/*
 * Turns a page search into states for a listener: loading first, then hits or empty once the
 * answer and a settling delay have passed. Each wait is followed by a lifetime check before the
 * state is touched. A separate read tells whether a picked hit can still be opened, leaving the
 * state alone.
 */
#include "app/features/search/bloc/search_cubit.h"

#include "app/core/state/async.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

SearchState SearchState::copyWith(std::optional<QList<SearchResultItem>> newItems, std::optional<int> newTotal) const
{
    SearchState next = *this;
    next.status = SearchStatus::loaded;
    if (newItems)
        next.items = std::move(*newItems);
    if (newTotal)
        next.total = *newTotal;
    return next;
}

SearchCubit::SearchCubit(std::shared_ptr<SearchPage> searchPageUseCase, std::shared_ptr<ItemRead> getWritingItem,
                         QObject *parent)
    : Cubit(SearchState(), parent), searchPageUseCase_(std::move(searchPageUseCase)),
      getWritingItem_(std::move(getWritingItem))
{
}

QCoro::Task<void> SearchCubit::search(PageListParams params)
{
    const LifetimeToken alive = lifetime();
    SearchState loading;
    loading.status = SearchStatus::loading;
    // Tells a count not yet known from a real total of 0.
    loading.total = -1;
    emitState(loading);
    const DataResponse<DataListResult<Page>> answer = co_await guarded(searchPageUseCase_->call(std::move(params)));
    if (!alive)
        co_return;
    // Added to the search's own time: an answer after 200 ms shows at about 500 ms. Failures wait
    // as well.
    co_await PlatformServices::delay().wait(std::chrono::milliseconds(settleMs));
    if (!alive)
        co_return;
    if (answer.success && answer.data && !answer.data->items.isEmpty()) {
        QList<SearchResultItem> items;
        items.reserve(answer.data->items.size());
        for (const Page &page : answer.data->items)
            items.append(SearchResultItem{page.id, page.title});
        const int total = answer.data->total;
        // The total is the answer's count, not the list's size: 20 hits out of 57 give 20 items
        // and a total of 57.
        emitState(state().copyWith(std::move(items), total));
        co_return;
    }
    SearchState empty;
    empty.status = SearchStatus::empty;
    emitState(empty);
}

QCoro::Task<bool> SearchCubit::isOpenable(QString pageId)
{
    WritingItemParams params;
    params.type = WritingItemType::page;
    params.id = std::move(pageId);
    const DataResponse<WritingItem> answer = co_await guarded(getWritingItem_->call(std::move(params)));
    // The type is checked first because std::get throws when the item holds another alternative.
    if (!answer.success || !answer.data || !std::holds_alternative<Page>(*answer.data))
        co_return false;
    // Search finds only the pages outside the recycle bin.
    co_return std::get<Page>(*answer.data).status == 0;
}
