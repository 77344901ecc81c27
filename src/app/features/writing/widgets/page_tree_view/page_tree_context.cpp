#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"

#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/widgets/page_tree_view/bloc/page_tree_bloc.h"

QCoro::Task<DataResponse<bool>> PageTreeContext::deleteItem(QString id, WritingItemType type) const
{
    // The holders outlive the tree's views, which keep this context.
    PageTreeBloc *tree = pageTree;
    if (writing)
        co_await writing->flushPendingSave();
    co_return co_await tree->deleteItem(std::move(id), type);
}
