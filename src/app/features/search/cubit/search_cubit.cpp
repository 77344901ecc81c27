/*
 * Runs a page search and publishes its progress as whole states: loading, then either loaded with
 * ids and titles or empty. The answer is held back by a fixed delay, and a cubit destroyed during
 * either wait is not touched again.
 */
#include "app/features/search/cubit/search_cubit.h"

#include "app/core/state/async.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

SearchState SearchState::copyWith(std::optional<QList<SearchResultItem>> newItems, std::optional<int> newTotal) const
{
    // Works on a copy, so the state it is called on stays as it was; an argument left out keeps
    // its old value.
    SearchState next = *this;
    next.status = SearchStatus::loaded;
    if (newItems)
        next.items = std::move(*newItems);
    if (newTotal)
        next.total = *newTotal;
    return next;
}

SearchCubit::SearchCubit(std::shared_ptr<SearchPage> searchPageUseCase, QObject *parent)
    : Cubit(SearchState(), parent), searchPageUseCase_(std::move(searchPageUseCase))
{
}

QCoro::Task<void> SearchCubit::search(PageListParams params)
{
    const LifetimeToken alive = lifetime();
    SearchState loading;
    loading.status = SearchStatus::loading;
    loading.total = -1;
    emitState(loading);
    const DataResponse<DataListResult<Page>> answer = co_await guarded(searchPageUseCase_->call(std::move(params)));
    if (!alive)
        co_return;
    co_await PlatformServices::delay().wait(std::chrono::milliseconds(settleMs));
    if (!alive)
        co_return;
    // A failure, missing data and an empty list all fall through to the same empty state, whose
    // total is back at 0.
    if (answer.success && answer.data && !answer.data->items.isEmpty()) {
        QList<SearchResultItem> items;
        items.reserve(answer.data->items.size());
        for (const Page &page : answer.data->items)
            items.append(SearchResultItem{page.id, page.title});
        const int total = answer.data->total;
        emitState(state().copyWith(std::move(items), total));
        co_return;
    }
    SearchState empty;
    empty.status = SearchStatus::empty;
    emitState(empty);
}
