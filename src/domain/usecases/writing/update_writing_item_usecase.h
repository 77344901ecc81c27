#pragma once

#include "domain/usecases/writing/writing_item_dispatch.h"

// Saves a notebook, story or page; a page also takes the params' snapshot interval.
class UpdateWritingItemUseCase final : public writing_item::DispatchingUseCase<bool> {
public:
    using DispatchingUseCase::DispatchingUseCase;
    QCoro::Task<DataResponse<bool>> call(WritingItemParams params) override;
};
