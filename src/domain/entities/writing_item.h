#pragma once

#include "domain/core/enums.h"
#include "domain/entities/user.h"

#include <concepts>
#include <variant>

// Notebooks, stories and pages: the items of the writing tree. Status 0 is live and
// -1 deleted (for pages: in the recycle bin); an empty id marks an item not yet stored;
// order -1 asks the repository to place the item after its siblings.

// The user's default notebook is the notebook with the empty id; it is never stored.
struct Notebook {
    std::optional<User> author;
    QString title;
    int status = 0;
    QString id;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    std::optional<QString> emojiIcon;
    QString style = QStringLiteral("mint");
    SyncItemStatus syncStatus = SyncItemStatus::created;

    VELU_RECORD(Notebook)
};
VELU_FIELDS(Notebook, VELU_FIELD(Notebook, author), VELU_FIELD(Notebook, title), VELU_FIELD(Notebook, status),
            VELU_FIELD(Notebook, id), VELU_FIELD(Notebook, created), VELU_FIELD(Notebook, updated),
            VELU_FIELD(Notebook, emojiIcon), VELU_FIELD(Notebook, style), VELU_FIELD(Notebook, syncStatus))

struct Page;

struct Story {
    QString title;
    int status = 0;
    std::optional<QList<Page>> pages; // never filled by the client; pages come from the page repository
    int order = -1;
    QString id;
    std::optional<User> author;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    std::optional<Notebook> notebook; // absent or the empty id: the default notebook
    std::optional<QString> emojiIcon;
    SyncItemStatus syncStatus = SyncItemStatus::created;

    VELU_RECORD_DEFERRED_EQUALITY(Story) // Page is complete only below
};

struct Page {
    QString title;
    int status = 0;
    int pageView = 0;
    int shareStatus = 0;
    QString sharePassword;
    int order = -1;
    std::optional<QList<Page>> children;
    bool isPublished = false;
    PageType type = PageType::page;
    QString cover;
    QString id;
    Box<Page> parent; // absent for a page at the top of its story
    std::optional<User> author;
    std::optional<Story> story;
    QString content;
    std::optional<DateTime> created;
    std::optional<DateTime> updated;
    QString publishContent;
    QString publishTitle;
    std::optional<DateTime> published;
    QString description;
    SyncItemStatus syncStatus = SyncItemStatus::created;
    // The title and text this machine last exchanged with the server, the base against
    // which a newer text from the server is merged with an edit not sent yet; none when
    // not known. Kept here only, never sent.
    std::optional<QString> syncedTitle;
    std::optional<QString> syncedContent;
    // After a push of this machine changed the page: the title and text it had from the
    // server before that push, and the server time of the push's answer. The server keeps
    // whichever push came last; a text that the first pull after that answer brings and
    // that lacks what this machine pushed was pushed over it by another machine, which had
    // pulled before the push arrived, and is merged with it against this base. Any later
    // pull brings texts made by machines that could see the push: what they took out of it
    // they took out. None once a pull brings the page. Kept here only, never sent.
    std::optional<QString> pushBaseTitle;
    std::optional<QString> pushBaseContent;
    qint64 pushBaseAt = 0;

    VELU_RECORD(Page)
};

VELU_FIELDS(Page, VELU_FIELD(Page, title), VELU_FIELD(Page, status), VELU_FIELD(Page, pageView),
            VELU_FIELD(Page, shareStatus), VELU_SECRET(Page, sharePassword), VELU_FIELD(Page, order),
            VELU_FIELD(Page, children), VELU_FIELD(Page, isPublished), VELU_FIELD(Page, type),
            VELU_FIELD(Page, cover), VELU_FIELD(Page, id), VELU_FIELD(Page, parent), VELU_FIELD(Page, author),
            VELU_FIELD(Page, story), VELU_FIELD(Page, content), VELU_FIELD(Page, created),
            VELU_FIELD(Page, updated), VELU_FIELD(Page, publishContent), VELU_FIELD(Page, publishTitle),
            VELU_FIELD(Page, published), VELU_FIELD(Page, description), VELU_FIELD(Page, syncStatus),
            VELU_FIELD(Page, syncedTitle), VELU_FIELD(Page, syncedContent), VELU_FIELD(Page, pushBaseTitle),
            VELU_FIELD(Page, pushBaseContent), VELU_FIELD(Page, pushBaseAt))
VELU_FIELDS(Story, VELU_FIELD(Story, title), VELU_FIELD(Story, status), VELU_FIELD(Story, pages),
            VELU_FIELD(Story, order), VELU_FIELD(Story, id), VELU_FIELD(Story, author), VELU_FIELD(Story, created),
            VELU_FIELD(Story, updated), VELU_FIELD(Story, notebook), VELU_FIELD(Story, emojiIcon),
            VELU_FIELD(Story, syncStatus))

// Story and Page compare through each other. Page's comparison is settled first, while
// Story's is only declared, then Story's is defaulted with both types complete; doing it
// here keeps a file whose first comparison is of two stories from finding an operator==
// deleted (GCC decides that on first use).
static_assert(std::equality_comparable<Page>);
VELU_DEFAULT_EQUALITY(Story)
static_assert(std::equality_comparable<Story>);

// Any of the three: the item of the writing-item use cases.
using WritingItem = std::variant<Notebook, Story, Page>;
