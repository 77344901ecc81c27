/*
 * Exercises moving one page between the local store and the server: fetching it, uploading it, and
 * editing or deleting it while an upload is running. The use cases in the fixture share one set of
 * fake repositories, so what one writes the others see, and the tests read the result back through
 * storedPage(). The sync status is the main thing followed, because it decides whether a page
 * still counts as pending. Tests set up the fake's server side (`serverPages`, `fetchAnswer`,
 * `serverAcceptsUpload`) or its faults (`failOn`, `throwIn`, `hold`) before they call a use case.
 */
#include "core/utils/errors.h"
#include "domain/usecases/writing/delete_writing_item_usecase.h"
#include "domain/usecases/writing/fetch_page_usecase.h"
#include "domain/usecases/writing/update_writing_item_usecase.h"
#include "domain/usecases/writing/upload_page_usecase.h"
#include "fakes/fake_writing_reposities.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("p1");

class PageTransfer : public PlatformFixture {
public:
    // Builds the page kId as the local store would hold it, stamped with the fixture clock's
    // current time. Tests vary the status and text; an empty text stands for a page whose content
    // has not been downloaded.
    Page local(SyncItemStatus status, const QString &content = QStringLiteral("local text")) const
    {
        return Page{.title = QStringLiteral("Title"), .id = kId, .author = User{.id = QStringLiteral("u1")},
                    .content = content, .updated = clock->now(), .syncStatus = status};
    }
    // Dereferences the lookup without a check, so a page with kId has to be in the store before
    // this is called.
    Page storedPage() const { return *repos.pages->stored(kId); }

    FakeWritingReposities repos;
    FetchPageUseCase fetch{repos.pages};
    UploadPageUseCase upload{repos.pages};
    UpdateWritingItemUseCase update{repos.notebooks, repos.stories, repos.pages};
    DeleteWritingItemUseCase remove{repos.notebooks, repos.stories, repos.pages};
};

TEST_F(PageTransfer, AFetchedPageIsStoredAsSynchronisedAndAnsweredAsTheServerSentIt)
{
    repos.pages->items = {local(SyncItemStatus::onDemand, QString())};
    // The server's copy says `created` on purpose. The response must still equal it, while the
    // stored page must say `synced`, so the status has to be changed on the way to the store and
    // not in the answer.
    const Page onServer{.title = QStringLiteral("Server title"), .id = kId,
                        .content = QStringLiteral("downloaded text"), .syncStatus = SyncItemStatus::created};
    repos.pages->serverPages = {onServer};

    const auto response = awaitTask(fetch.call(kId));

    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, onServer);
    EXPECT_EQ(storedPage().content, QStringLiteral("downloaded text"));
    EXPECT_EQ(storedPage().title, QStringLiteral("Server title"));
    EXPECT_EQ(storedPage().syncStatus, SyncItemStatus::synced);
    // One entry means one update was recorded, and nullopt means the fetch left the snapshot
    // interval to the repository.
    EXPECT_EQ(repos.pages->snapshotIntervals, (QList<std::optional<qint64>>{std::nullopt}));
}

// A page asked for again ("sync to local") keeps the text it held here as a version before
// the service's text replaces it; a text that cannot be kept leaves the page as it is.
TEST_F(PageTransfer, AFetchKeepsTheTextItReplacesAsAVersion)
{
    repos.pages->items = {local(SyncItemStatus::updated, QStringLiteral("typed here, not sent"))};
    repos.pages->serverPages = {Page{.title = QStringLiteral("Server title"), .id = kId,
                                     .content = QStringLiteral("the service's text")}};
    // With addVersion refused the fetch fails and the typed text is still there, which holds only
    // if the version is saved before the page is overwritten. In the opposite order the unsent
    // text would be lost.
    repos.pages->failOn.insert(QStringLiteral("addVersion"));
    EXPECT_FALSE(awaitTask(fetch.call(kId)).success);
    EXPECT_EQ(storedPage().content, QStringLiteral("typed here, not sent"));

    repos.pages->failOn.remove(QStringLiteral("addVersion"));
    EXPECT_TRUE(awaitTask(fetch.call(kId)).success);
    EXPECT_EQ(storedPage().content, QStringLiteral("the service's text"));
    const QList<PageVersion> versions = repos.pages->versions.value(kId);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions.first().content, QStringLiteral("typed here, not sent"));

    // The same text again, or none here: nothing more to keep.
    EXPECT_TRUE(awaitTask(fetch.call(kId)).success);
    // The store already holds "the service's text" when the same text arrives again, so the count
    // stays at 1 instead of growing to 2.
    EXPECT_EQ(repos.pages->versions.value(kId).size(), 1);
}

// An answer that names another page is refused (it would be written over that page); one
// that names none is the page asked for.
TEST_F(PageTransfer, AnAnswerForAnotherPageIsRefused)
{
    const QString otherId = QStringLiteral("0123456789abcdef01234567");
    // Both pages are in the store, so a write that followed the answer's id would show up as a
    // changed text in the second one.
    repos.pages->items = {local(SyncItemStatus::onDemand, QString()),
                          local(SyncItemStatus::updated, QStringLiteral("the other page's own")).copyWith(
                              [&](Page &p) { p.id = otherId; })};
    // The call asks for p1 but the answer carries otherId. Neither page may change: the other
    // keeps its own text and p1 stays empty.
    repos.pages->fetchAnswer = Page{.title = QStringLiteral("Other"), .id = otherId, .content = QStringLiteral("x")};
    EXPECT_FALSE(awaitTask(fetch.call(kId)).success);
    EXPECT_EQ(repos.pages->stored(otherId)->content, QStringLiteral("the other page's own"));
    EXPECT_EQ(storedPage().content, QString());

    // Here the answer has no id, so the id that was asked for has to be used to find the page to
    // write.
    repos.pages->fetchAnswer = Page{.title = QStringLiteral("No id"), .content = QStringLiteral("downloaded")};
    EXPECT_TRUE(awaitTask(fetch.call(kId)).success);
    EXPECT_EQ(storedPage().content, QStringLiteral("downloaded"));
}

TEST_F(PageTransfer, AFailedFetchIsAnsweredUnchangedAndTouchesNothing)
{
    repos.pages->items = {local(SyncItemStatus::onDemand, QString())};
    // A full copy taken beforehand lets the last check catch a change in any compared field, not
    // just in the text.
    const Page before = storedPage();

    const auto refused = awaitTask(fetch.call(kId)); // the server does not have it
    EXPECT_FALSE(refused.success);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->errorCode, 404);

    // A refusal comes back as a failure inside the response, but a thrown HttpError leaves through
    // the await. Callers have to handle both.
    repos.pages->throwIn(QStringLiteral("fetchPage"), HttpError(QStringLiteral("offline")));
    EXPECT_THROW(awaitTask(fetch.call(kId)), HttpError);

    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("update")));
    EXPECT_EQ(storedPage(), before);
}

TEST_F(PageTransfer, AnAcceptedUploadMarksThePageSynchronisedUnlessItWasNeverSynchronised)
{
    struct Case {
        SyncItemStatus before, after;
    };
    // A `created` page stays `created` after an accepted upload; only the other two end as
    // `synced`. Setting `synced` without looking at the earlier status would break the third row.
    for (const auto c : {Case{SyncItemStatus::updated, SyncItemStatus::synced},
                         Case{SyncItemStatus::synced, SyncItemStatus::synced},
                         Case{SyncItemStatus::created, SyncItemStatus::created}}) {
        SCOPED_TRACE(enumText(c.before).toStdString());
        repos.pages->items = {local(c.before)};
        // The fake keeps adding to this list, so without the reset the second round would find two
        // uploads instead of one.
        repos.pages->uploaded.clear();

        const auto response = awaitTask(upload.call(kId));

        EXPECT_TRUE(response.success);
        EXPECT_FALSE(response.data.has_value());
        EXPECT_FALSE(response.failure);
        EXPECT_EQ(storedPage().syncStatus, c.after);
        ASSERT_EQ(repos.pages->uploaded.size(), 1);
        EXPECT_EQ(repos.pages->uploaded.first().content, QStringLiteral("local text"));
    }
}

TEST_F(PageTransfer, AnUnsuccessfulUploadAnswersSuccessFalseAloneAndKeepsThePagePending)
{
    repos.pages->items = {local(SyncItemStatus::updated)};
    repos.pages->serverAcceptsUpload = false;
    const auto refused = awaitTask(upload.call(kId));
    EXPECT_FALSE(refused.success);
    // A refused upload gives neither a failure nor data, so callers can only go by `success`.
    EXPECT_FALSE(refused.failure);
    EXPECT_FALSE(refused.data.has_value());
    EXPECT_EQ(storedPage().syncStatus, SyncItemStatus::updated);

    const auto unknown = awaitTask(upload.call(QStringLiteral("missing")));
    EXPECT_FALSE(unknown.success);
    // Covers both calls above: neither the refused page nor the unknown id may lead to a write,
    // which is why the first page is still `updated` and will be sent again.
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("update")));

    repos.pages->throwIn(QStringLiteral("syncLocal"), HttpError(QStringLiteral("timeout")));
    EXPECT_THROW(awaitTask(upload.call(kId)), HttpError);
}

// The server got the page as it was when the send began. A save that lands while
// the send is in flight must neither be overwritten by the sent text nor be
// marked synced, or the next push would leave it out.
TEST_F(PageTransfer, AnEditSavedWhileTheUploadIsInFlightStaysAndIsStillPending)
{
    // `edit` runs against the fixture while the send is held, and `check` then looks at the page
    // left in the store once the send has finished.
    struct Case {
        const char *name;
        std::function<void(PageTransfer &)> edit;
        std::function<void(const Page &)> check;
    };
    const Case cases[] = {
        {"new content",
         [](PageTransfer &t) {
             const Page edited = t.storedPage().copyWith([](Page &p) {
                 p.content = QStringLiteral("typed during the send");
                 p.syncStatus = SyncItemStatus::updated;
             });
             EXPECT_TRUE(awaitTask(t.update.call({.type = WritingItemType::page, .item = edited})).success);
         },
         [](const Page &p) {
             EXPECT_EQ(p.content, QStringLiteral("typed during the send"));
             EXPECT_EQ(p.syncStatus, SyncItemStatus::updated);
         }},
        {"moved to the recycle bin",
         [](PageTransfer &t) {
             EXPECT_TRUE(awaitTask(t.remove.call({.type = WritingItemType::page, .id = kId})).success);
         },
         [](const Page &p) {
             EXPECT_EQ(p.status, -1);
             EXPECT_EQ(p.syncStatus, SyncItemStatus::deleted);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        repos.pages->items = {local(SyncItemStatus::updated)};
        repos.pages->uploaded.clear();
        // The gate has to be in place before the call starts, or the send would run straight
        // through and leave no moment for the edit.
        const auto gate = repos.pages->hold(QStringLiteral("syncLocal"));

        auto sending = upload.call(kId);
        // One waiter shows that the send has reached syncLocal and is suspended there. The edit
        // below therefore really falls within the send.
        ASSERT_EQ(gate->waitingCount(), 1);
        // Puts the edit 1500 ms after the `updated` stamp that local() gave the page being sent.
        clock->advanceMs(1500);
        c.edit(*this);
        // Must come before the await: the send is waiting on this gate and could not finish
        // otherwise.
        gate->open();
        const auto response = awaitTask(std::move(sending));

        EXPECT_TRUE(response.success);
        // What went out is the text from before the edit, even though the store now holds the
        // edited or deleted page.
        EXPECT_EQ(repos.pages->uploaded.first().content, QStringLiteral("local text"));
        c.check(storedPage());
        // Drops this round's hold so that it does not carry over into the next one.
        repos.pages->holdOn.clear();
    }
}

} // namespace
