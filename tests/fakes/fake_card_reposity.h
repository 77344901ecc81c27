#pragma once

// An in-memory card repository: the server's cards and each author's unsaved card.

#include "core/utils/date_time.h"
#include "core/utils/object_id.h"
#include "domain/reposities/card_reposity.h"
#include "fakes/fake_reposity_controls.h"

#include <QHash>
#include <QList>

class FakeCardReposity final : public CardReposity, public FakeReposityControls {
public:
    QList<Card> serverCards;
    // The unsaved card of each author id, as the preferences store keeps it.
    QHash<QString, Card> temporaryCards;
    QList<QPair<QString, QString>> titleLookups; // (user id, title)

    static QString authorOf(const Card &card) { return card.author ? card.author->id : QString(); }

    QCoro::Task<DataResponse<Card>> create(Card card) override
    {
        if (enter(QStringLiteral("create")))
            co_return refused<Card>();
        card.id = ObjectId::generate();
        card.created = DateTime::now();
        card.updated = card.created;
        serverCards.append(card);
        co_await inFlight(QStringLiteral("create"));
        co_return DataResponse<Card>::ok(card);
    }

    QCoro::Task<DataResponse<Card>> getByTitle(QString userId, QString title) override
    {
        if (enter(QStringLiteral("getByTitle")))
            co_return refused<Card>();
        titleLookups.append({userId, title});
        co_await inFlight(QStringLiteral("getByTitle"));
        for (const auto &c : serverCards)
            if (authorOf(c) == userId && c.title == title)
                co_return DataResponse<Card>::ok(c);
        co_return DataResponse<Card>::ok();
    }

    QCoro::Task<DataResponse<Card>> getTemporaryCard(QString userId) override
    {
        if (enter(QStringLiteral("getTemporaryCard")))
            co_return refused<Card>();
        co_return DataResponse<Card>::ok(temporaryCards.value(userId, Card()));
    }

    // Keeps what the preferences store keeps: the author's id, the title and the content.
    QCoro::Task<void> saveTemporaryCard(Card card) override
    {
        enter(QStringLiteral("saveTemporaryCard"));
        const QString author = authorOf(card);
        Card kept{.title = card.title, .content = card.content};
        if (card.author)
            kept.author = User{.id = author};
        temporaryCards.insert(author, kept);
        co_await inFlight(QStringLiteral("saveTemporaryCard"));
    }
};
