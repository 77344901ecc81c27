#pragma once

#include "domain/usecases/writing/writing_item_dispatch.h"

// Deletes a notebook, story or page by id, softly or for good; the repositories
// delete what the item contains the same way.
class DeleteWritingItemUseCase final : public writing_item::DispatchingUseCase<bool> {
public:
    using DispatchingUseCase::DispatchingUseCase;
    QCoro::Task<DataResponse<bool>> call(WritingItemParams params) override;
};
