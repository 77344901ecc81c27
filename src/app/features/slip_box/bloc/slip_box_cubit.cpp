/*
 * Passes the quick-capture window's card requests to their use cases and keeps no changing state
 * of its own. Requests go through run(), which turns an absent use case or a throw into a failed
 * response. Saving the unsaved card is the one request the caller does not wait for, so its
 * failure is only logged.
 */
#include "app/features/slip_box/bloc/slip_box_cubit.h"

#include "app/core/state/async.h"
#include "core/utils/logger.h"

namespace {

// The use case and the parameters are taken by value, so they live in the coroutine until the call
// has ended, even when the cubit's caller passed temporaries.
template <class T, class P>
QCoro::Task<DataResponse<T>> run(std::shared_ptr<UseCase<T, P>> useCase, P params)
{
    if (!useCase)
        co_return DataResponse<T>::fail(makeFailure(Failure{.message = QStringLiteral("no card use case")}));
    DataResponse<T> response = co_await guarded([&] { return useCase->call(std::move(params)); });
    co_return response;
}

QCoro::Task<void> keepDraft(std::shared_ptr<UseCase<void, Card>> useCase, Card card)
{
    const DataResponse<void> saved = co_await run(std::move(useCase), std::move(card));
    if (!saved.success)
        Logger::error(QStringLiteral("keeping the unsaved card failed"), saved.failure ? saved.failure->error : nullptr);
}

} // namespace

SlipBoxCubit::SlipBoxCubit(std::shared_ptr<CreateCard> createCardUseCase,
                           std::shared_ptr<GetTemporaryCard> getTemporaryCardUseCase,
                           std::shared_ptr<SaveTemporaryCard> saveTemporaryCardUseCase,
                           std::shared_ptr<GetCardByTitle> getCardByTitleUseCase, QObject *parent)
    : Cubit(SlipBoxInitial{}, parent), createCardUseCase_(std::move(createCardUseCase)),
      getTemporaryCardUseCase_(std::move(getTemporaryCardUseCase)),
      saveTemporaryCardUseCase_(std::move(saveTemporaryCardUseCase)),
      getCardByTitleUseCase_(std::move(getCardByTitleUseCase))
{
}

QCoro::Task<DataResponse<Card>> SlipBoxCubit::createCard(Card card)
{
    return run(createCardUseCase_, CardParams{std::move(card)});
}

QCoro::Task<DataResponse<Card>> SlipBoxCubit::getTemporaryCard(QString userId)
{
    return run(getTemporaryCardUseCase_, std::move(userId));
}

void SlipBoxCubit::saveTemporaryCard(Card card)
{
    launch(keepDraft(saveTemporaryCardUseCase_, std::move(card)), QStringLiteral("keeping the unsaved card failed"));
}

QCoro::Task<DataResponse<Card>> SlipBoxCubit::getByTitle(QString userId, QString title)
{
    return run(getCardByTitleUseCase_, CardParams{titleProbe(userId, title)});
}

// The other fields keep their defaults, so the probe is a search key and not a card to store.
Card SlipBoxCubit::titleProbe(const QString &userId, const QString &title)
{
    Card probe;
    probe.title = title;
    probe.author = User{.id = userId};
    return probe;
}
