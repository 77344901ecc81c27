// The open page and the pages a pull changed on the server: an untouched page follows
// the server, an edited one keeps the author's text and the server's becomes a version.
#include "writing_bloc_fixture.h"

using namespace std::chrono_literals;

namespace {

class WritingBlocPullTest : public WritingBlocFixture {
protected:
    // What the synchronisation does with a page that has no edit of its own to send: the
    // server's text is stored. The announcement comes through the event loop, later.
    PulledPage serverWrites(const Page &page, const QString &title, const QString &content)
    {
        Page stored = *repos.pages->stored(page.id);
        stored.title = title;
        stored.content = content;
        repos.pages->put(stored);
        return PulledPage{.id = page.id, .title = title, .content = content};
    }
    void announce(const PulledPage &page)
    {
        pulls.add(page);
        settle();
    }
    void edit(const Page &page, const QString &content)
    {
        bloc->add(PageUpdated{.title = page.title, .content = content, .pageId = page.id});
        settle();
    }
    QList<PageVersion> versionsOf(const QString &id) const { return repos.pages->versions.value(id); }
};

TEST_F(WritingBlocPullTest, AnOpenPageWithoutAnEditSinceItWasLoadedOrSavedShowsThePulledText)
{
    const struct {
        const char *name;
        bool savedEdit;
    } rows[] = {{"just opened", false}, {"after a saved edit", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Tree t = storeTree();
        open(t.page);
        if (row.savedEdit) {
            edit(t.page, QStringLiteral("typed here"));
            advance(WritingBloc::saveDelay);
            seen.clear();
        }
        const qsizetype writes = repos.pages->callCount(QStringLiteral("update"));

        announce(serverWrites(t.page, QStringLiteral("Retitled there"), QStringLiteral("Typed there.")));

        ASSERT_EQ(statuses(), std::vector{WritingStatus::pageUpdated});
        const WritingState &shown = seen.back();
        EXPECT_EQ(shown.currentPage.id, t.page.id);
        EXPECT_EQ(shown.currentPage.title, QStringLiteral("Retitled there"));
        EXPECT_EQ(shown.currentPage.content, QStringLiteral("Typed there."));
        EXPECT_FALSE(shown.pullNotice.keptBoth);
        EXPECT_GT(shown.pullNotice.serial, 0u);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), writes) << "the pulled text is not written back";
        EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("addVersion")));
        EXPECT_FALSE(bloc->hasPendingSave());
    }
}

TEST_F(WritingBlocPullTest, WithAnEditOfItsOwnTheAuthorsTextStaysAndThePulledOneIsKeptAsAVersion)
{
    // The edit is typed, then the pull merged; the save and the notice follow in the
    // row's order.
    enum class Save { waiting, beforeNotice, failing };
    const struct {
        const char *name;
        Save save;
    } rows[] = {{"edit still waiting", Save::waiting},
                {"edit saved between the pull and its notice", Save::beforeNotice},
                {"edit whose writes fail", Save::failing}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Tree t = storeTree();
        open(t.page);
        if (row.save == Save::failing)
            repos.pages->failOn.insert(QStringLiteral("update"));
        edit(t.page, QStringLiteral("mine, typed here"));
        if (row.save == Save::failing) {
            advance(WritingBloc::saveDelay);
            ASSERT_TRUE(bloc->saveStatus()->state().failing);
        }
        const PulledPage pulled = serverWrites(t.page, QStringLiteral("Theirs"), QStringLiteral("Typed there."));
        if (row.save == Save::beforeNotice)
            advance(WritingBloc::saveDelay);
        seen.clear();

        announce(pulled);

        ASSERT_EQ(seen.size(), 1u) << "one notice";
        EXPECT_TRUE(seen.back().pullNotice.keptBoth);
        EXPECT_EQ(seen.back().status, WritingStatus::pageUpdated) << "no rebuild of the editor";
        EXPECT_NE(seen.back().currentPage.content, pulled.content);
        ASSERT_FALSE(versionsOf(t.page.id).isEmpty());
        EXPECT_EQ(versionsOf(t.page.id).last().title, QStringLiteral("Theirs"));
        EXPECT_EQ(versionsOf(t.page.id).last().content, QStringLiteral("Typed there."));

        // The author's text is saved as usual (retried, for a failing store) and goes out
        // with the next push.
        if (row.save == Save::failing) {
            repos.pages->failOn.remove(QStringLiteral("update"));
            advance(PageSaver::firstRetryPause);
        } else {
            advance(WritingBloc::saveDelay);
        }
        const Page stored = *repos.pages->stored(t.page.id);
        EXPECT_EQ(stored.content, QStringLiteral("mine, typed here"));
        EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
        EXPECT_EQ(bloc->state().currentPage.content, QStringLiteral("mine, typed here"));
    }
}

// The synchronisation kept the unsent edit in the store and the server's text as a
// version already: the holder only says so.
TEST_F(WritingBlocPullTest, AnEditTheStoreKeptIsSaidOnceAndNotVersionedAgain)
{
    const Tree t = storeTree();
    open(t.page);
    edit(t.page, QStringLiteral("mine"));
    advance(WritingBloc::saveDelay);
    seen.clear();

    announce(PulledPage{.id = t.page.id, .title = QStringLiteral("Theirs"), .content = QStringLiteral("theirs"),
                        .keptLocal = true});

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.back().pullNotice.keptBoth);
    EXPECT_EQ(seen.back().currentPage.content, QStringLiteral("mine"));
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("addVersion")));
}

// Another page's unsent text stayed and the server's became its version: the open page
// is left as it is, and the notice names the other page.
TEST_F(WritingBlocPullTest, AnotherPagesKeptEditIsSaidWithItsTitle)
{
    const Tree shown = storeTree();
    const Tree other = storeTree();
    open(shown.page);
    seen.clear();

    announce(PulledPage{.id = other.page.id, .title = QStringLiteral("Chapter two"), .content = QStringLiteral("theirs"),
                        .keptLocal = true});

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.back().pullNotice.keptBoth);
    EXPECT_EQ(seen.back().pullNotice.elsewhere, std::optional<QString>(QStringLiteral("Chapter two")));
    EXPECT_EQ(seen.back().status, WritingStatus::pageUpdated) << "not a reload of the open page";
    EXPECT_EQ(seen.back().currentPage.id, shown.page.id);
    EXPECT_EQ(seen.back().currentPage.content, shown.page.content);

    // A merge lost nothing: nothing to say.
    seen.clear();
    announce(PulledPage{.id = other.page.id, .title = QStringLiteral("Chapter two"), .content = QStringLiteral("both"),
                        .merged = true});
    EXPECT_TRUE(seen.empty());
}

TEST_F(WritingBlocPullTest, PullsTheAuthorWouldNotSeeChangeNothing)
{
    const Tree open_ = storeTree();
    const Tree other = storeTree();
    const Tree onDemand = storeTree(SyncItemStatus::onDemand);
    const struct {
        const char *name;
        Page opened;
        PulledPage pulled;
    } rows[] = {
        {"another page", open_.page, {.id = other.page.id, .title = QStringLiteral("T"), .content = QStringLiteral("x")}},
        {"the open page's own text", open_.page,
         {.id = open_.page.id, .title = open_.page.title, .content = open_.page.content}},
        {"a page kept on the server", onDemand.page,
         {.id = onDemand.page.id, .title = QStringLiteral("T"), .content = QStringLiteral("x")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        open(row.opened);
        announce(row.pulled);
        EXPECT_TRUE(seen.empty());
    }
    bloc->add(WritingItemEmpty{});
    settle();
    seen.clear();
    announce(PulledPage{.id = open_.page.id, .title = QStringLiteral("T"), .content = QStringLiteral("x")});
    EXPECT_TRUE(seen.empty()) << "nothing is shown";
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("addVersion")));
}

// The page is read before the pause of its opening; a pull in the pause is applied
// once the page is shown.
TEST_F(WritingBlocPullTest, APullWhileThePageOpensIsAppliedOnceItIsShown)
{
    const Tree t = storeTree();
    bloc->add(PageFetched{.pageId = t.page.id});
    settle();
    ASSERT_EQ(statuses(), std::vector{WritingStatus::loading});

    announce(serverWrites(t.page, t.page.title, QStringLiteral("Typed there meanwhile.")));
    EXPECT_EQ(statuses(), std::vector{WritingStatus::loading});
    advance(500ms);

    ASSERT_EQ(statuses(), (std::vector{WritingStatus::loading, WritingStatus::loaded, WritingStatus::pageUpdated}));
    EXPECT_EQ(seen.back().currentPage.content, QStringLiteral("Typed there meanwhile."));
    EXPECT_FALSE(seen.back().pullNotice.keptBoth);
}

} // namespace
