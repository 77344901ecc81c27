#pragma once

#include "app/core/state/cubit.h"
#include "domain/core/usecase.h"
#include "domain/entities/card.h"

#include <QCoroTask>
#include <memory>

// The slip box's one state: it never changes (the holder is a front of its use cases).
struct SlipBoxState {
    bool operator==(const SlipBoxState &) const = default;
};
struct SlipBoxInitial : SlipBoxState {};

// The quick-capture window's card operations. Every answer is a DataResponse: an
// operation that throws answers a failure.
class SlipBoxCubit : public Cubit<SlipBoxState> {
public:
    using CreateCard = UseCase<Card, CardParams>;
    using GetTemporaryCard = UseCase<Card, QString>;
    using SaveTemporaryCard = UseCase<void, Card>;
    using GetCardByTitle = UseCase<Card, CardParams>;

    SlipBoxCubit(std::shared_ptr<CreateCard> createCardUseCase, std::shared_ptr<GetTemporaryCard> getTemporaryCardUseCase,
                 std::shared_ptr<SaveTemporaryCard> saveTemporaryCardUseCase,
                 std::shared_ptr<GetCardByTitle> getCardByTitleUseCase, QObject *parent = nullptr);

    // The server creates the card; the answer is the card it stored.
    QCoro::Task<DataResponse<Card>> createCard(Card card);
    // The user's unsaved card (the empty card when there is none).
    QCoro::Task<DataResponse<Card>> getTemporaryCard(QString userId);
    // Starts keeping the card as its author's unsaved card and returns at once; a later
    // save replaces an earlier one.
    void saveTemporaryCard(Card card);
    // The user's card with exactly that title; no data when there is none.
    QCoro::Task<DataResponse<Card>> getByTitle(QString userId, QString title);

    // The card the title lookup sends: only the title and an author with the user's id.
    static Card titleProbe(const QString &userId, const QString &title);

private:
    std::shared_ptr<CreateCard> createCardUseCase_;
    std::shared_ptr<GetTemporaryCard> getTemporaryCardUseCase_;
    std::shared_ptr<SaveTemporaryCard> saveTemporaryCardUseCase_;
    std::shared_ptr<GetCardByTitle> getCardByTitleUseCase_;
};
