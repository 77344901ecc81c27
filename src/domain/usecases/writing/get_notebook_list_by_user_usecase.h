/*
 * Offers a user's notebook list as a use case: call takes the user's id, and the shared repository
 * does the choosing and the ordering.
 */
#pragma once

#include "domain/core/usecase.h"
#include "domain/reposities/notebook_reposity.h"

#include <memory>

// The user's live notebooks, most recently updated first.
class GetNotebookListByUserUseCase final : public UseCase<QList<Notebook>, QString> {
public:
    explicit GetNotebookListByUserUseCase(std::shared_ptr<NotebookReposity> notebookReposity);
    QCoro::Task<DataResponse<QList<Notebook>>> call(QString params) override;

private:
    std::shared_ptr<NotebookReposity> notebookReposity_;
};
