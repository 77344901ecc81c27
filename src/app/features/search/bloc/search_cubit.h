#pragma once

#include "app/core/state/cubit.h"
#include "domain/core/params.h"
#include "domain/core/usecase.h"
#include "domain/entities/writing_item.h"

#include <QList>
#include <QString>
#include <memory>

enum class SearchStatus { ready, loading, loaded, empty };

// One hit: the page's id and title.
struct SearchResultItem {
    QString id;
    QString title;
    bool operator==(const SearchResultItem &) const = default;
};

struct SearchState {
    SearchStatus status = SearchStatus::ready;
    QList<SearchResultItem> items;  // empty unless loaded
    int total = 0;                  // the matching pages; -1 while loading

    // Keeps what is not given and is always `loaded`.
    SearchState copyWith(std::optional<QList<SearchResultItem>> items = {}, std::optional<int> total = {}) const;
    bool operator==(const SearchState &other) const
    {
        return status == other.status && total == other.total && items == other.items;
    }
};

// Runs one keyword search of the user's pages and holds its hits. One per search
// dialog; a search still running when the dialog closes emits nothing.
class SearchCubit : public Cubit<SearchState> {
public:
    using SearchPage = UseCase<DataListResult<Page>, PageListParams>;
    using ItemRead = UseCase<WritingItem, WritingItemParams>;

    // `getWritingItem` reads a hit's page again when it is picked.
    SearchCubit(std::shared_ptr<SearchPage> searchPageUseCase, std::shared_ptr<ItemRead> getWritingItem,
                QObject *parent = nullptr);

    // loading, then after the answer and a further 300 ms: loaded with the hits, or
    // empty for no hit or a failure.
    QCoro::Task<void> search(PageListParams params);

    // Whether the hit's page can still be opened: the hits may be older than the store
    // (a page deleted, or moved to the recycle bin, since). False when it cannot be read.
    QCoro::Task<bool> isOpenable(QString pageId);

    static constexpr int settleMs = 300;

private:
    std::shared_ptr<SearchPage> searchPageUseCase_;
    std::shared_ptr<ItemRead> getWritingItem_;
};
