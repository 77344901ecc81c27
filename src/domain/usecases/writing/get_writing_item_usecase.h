#pragma once

#include "domain/usecases/writing/writing_item_dispatch.h"

// Reads one notebook, story or page by id; no data when it is not stored.
class GetWritingItemUseCase final : public writing_item::DispatchingUseCase<WritingItem> {
public:
    using DispatchingUseCase::DispatchingUseCase;
    QCoro::Task<DataResponse<WritingItem>> call(WritingItemParams params) override;
};
