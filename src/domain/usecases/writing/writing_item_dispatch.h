#pragma once

#include "domain/core/data_response.h"
#include "domain/core/params.h"
#include "domain/core/usecase.h"
#include "domain/entities/writing_item.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/story_reposity.h"

#include <memory>
#include <stdexcept>
#include <variant>

// Shared by the use cases that pick the notebook, story or page repository by the
// item type of their WritingItemParams.
namespace writing_item {

// A use case that holds the three repositories it picks from.
template <class T>
class DispatchingUseCase : public UseCase<T, WritingItemParams> {
public:
    DispatchingUseCase(std::shared_ptr<NotebookReposity> notebookReposity,
                       std::shared_ptr<StoryReposity> storyReposity, std::shared_ptr<PageReposity> pageReposity)
        : notebookReposity_(std::move(notebookReposity)), storyReposity_(std::move(storyReposity)),
          pageReposity_(std::move(pageReposity))
    {
    }

protected:
    std::shared_ptr<NotebookReposity> notebookReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
    std::shared_ptr<PageReposity> pageReposity_;
};

// The params' item as the kind its type names. An absent item or one of another kind
// is the caller's error.
template <class T>
T itemAs(const WritingItemParams &params, const char *kind)
{
    if (!params.item || !std::holds_alternative<T>(*params.item))
        throw std::invalid_argument(std::string("the writing item is not a ") + kind);
    return std::get<T>(*params.item);
}

// The same outcome with the entity held as a WritingItem.
template <class T>
DataResponse<WritingItem> asItemResponse(DataResponse<T> response)
{
    DataResponse<WritingItem> out{response.success, std::move(response.failure), std::nullopt};
    if (response.data)
        out.data = WritingItem(std::move(*response.data));
    return out;
}

} // namespace writing_item
