#pragma once

#include "domain/usecases/writing/writing_item_dispatch.h"

// Creates a notebook, story or page through the repository its type names.
class CreateWritingItemUseCase final : public writing_item::DispatchingUseCase<WritingItem> {
public:
    using DispatchingUseCase::DispatchingUseCase;
    QCoro::Task<DataResponse<WritingItem>> call(WritingItemParams params) override;
};
