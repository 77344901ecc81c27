#pragma once

#include "domain/entities/user.h"

// A tag of a card, read from the card JSON.
struct Tag {
    QString title;
    int status = 0;
    QString id;
    std::optional<User> author;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    QString style;

    VELU_RECORD(Tag)
};
VELU_FIELDS(Tag, VELU_FIELD(Tag, title), VELU_FIELD(Tag, status), VELU_FIELD(Tag, id), VELU_FIELD(Tag, author),
            VELU_FIELD(Tag, created), VELU_FIELD(Tag, updated), VELU_FIELD(Tag, style))

// A slip-box card. Card() is the empty card of the quick-capture window.
struct Card {
    QString title;
    int status = 0;
    QString id; // empty until the server has created the card
    std::optional<User> author;
    QString content;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    bool isTop = false;
    Box<Card> root;
    Box<Card> parent;
    std::optional<QList<Tag>> tags;
    QString style = QStringLiteral("white");

    VELU_RECORD(Card)
};
VELU_FIELDS(Card, VELU_FIELD(Card, title), VELU_FIELD(Card, status), VELU_FIELD(Card, id), VELU_FIELD(Card, author),
            VELU_FIELD(Card, content), VELU_FIELD(Card, created), VELU_FIELD(Card, updated),
            VELU_FIELD(Card, isTop), VELU_FIELD(Card, root), VELU_FIELD(Card, parent), VELU_FIELD(Card, tags),
            VELU_FIELD(Card, style))
