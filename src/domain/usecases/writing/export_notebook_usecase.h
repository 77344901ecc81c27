#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/notebook_reposity.h"

#include <memory>

// Exports a notebook as a zip with a folder per story. An empty id with a user id is
// that user's default notebook; with neither, nothing is exported.
class ExportNotebookUseCase final : public UseCase<bool, ExportParams> {
public:
    explicit ExportNotebookUseCase(std::shared_ptr<NotebookReposity> notebookReposity);
    QCoro::Task<DataResponse<bool>> call(ExportParams params) override;

private:
    std::shared_ptr<NotebookReposity> notebookReposity_;
};
