// The open page and the pages a pull changed on the server: an untouched page follows
// the server, an edited one takes the merge of the author's text and the server's, and
// only where they cannot be merged the server's text becomes a version.
#include "app/features/editor/rozedizeru/text_editing_controller.h"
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
        const PulledPage pulled{
            .id = page.id, .title = title, .content = content, .localTitle = stored.title, .localContent = stored.content};
        stored.title = title;
        stored.content = content;
        repos.pages->put(stored);
        return pulled;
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
        EXPECT_EQ(bloc->document()->text(), QStringLiteral("Typed there."));
        EXPECT_FALSE(shown.pullNotice.keptBoth);
        EXPECT_GT(shown.pullNotice.serial, 0u);
        EXPECT_EQ(repos.pages->callCount(QStringLiteral("update")), writes) << "the pulled text is not written back";
        EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("addVersion")));
        EXPECT_FALSE(bloc->document()->hasUnsaved());
    }
}

TEST_F(WritingBlocPullTest, WithAnEditOfItsOwnTheAuthorsTextIsMergedWithThePulledOneAndSaved)
{
    // The edit is typed in the editor, then the pull stores the server's text; the save
    // and the notice follow in the row's order.
    enum class Save { waiting, beforeNotice, failing };
    const struct {
        const char *name;
        Save save;
        const char *authorsTitle; // saved with the edit
        const char *expectedTitle;
        bool keptApart; // both renamed: the pulled page is kept as a version, and said so
    } rows[] = {
        {"edit still waiting", Save::waiting, "", "Theirs", false},
        {"edit saved between the pull and its notice", Save::beforeNotice, "", "Theirs", false},
        {"edit whose writes fail", Save::failing, "", "Theirs", false},
        {"both renamed, the edit saved before the notice", Save::beforeNotice, "Mine", "Mine", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Tree t = storeTree();
        open(t.page);
        QString typed = t.page.content + QStringLiteral("\nMine, typed here.");
        bloc->document()->controller()->setText(typed);
        if (row.save == Save::failing)
            repos.pages->failOn.insert(QStringLiteral("update"));
        const QString authorsTitle = *row.authorsTitle ? QString::fromLatin1(row.authorsTitle) : t.page.title;
        bloc->add(PageUpdated{.title = authorsTitle, .pageId = t.page.id});
        settle();
        if (row.save == Save::failing) {
            advance(WritingBloc::saveDelay);
            ASSERT_TRUE(bloc->saveStatus()->state().failing);
        }
        const PulledPage pulled =
            serverWrites(t.page, QStringLiteral("Theirs"), t.page.content + QStringLiteral("\nTyped there."));
        if (row.save == Save::beforeNotice) {
            advance(WritingBloc::saveDelay);
            ASSERT_EQ(repos.pages->stored(t.page.id)->content, typed) << "the edit is stored over the pulled text";
        }
        seen.clear();

        announce(pulled);

        const QString both = t.page.content + QStringLiteral("\nMine, typed here.\nTyped there.");
        ASSERT_FALSE(seen.empty());
        const WritingState &shown = seen.back();
        EXPECT_EQ(shown.status, WritingStatus::pageUpdated) << "no rebuild of the editor";
        EXPECT_TRUE(shown.pullNotice.merged);
        EXPECT_TRUE(shown.pullNotice.saveMerge) << "the merge holds keys the store lacks";
        EXPECT_EQ(shown.pullNotice.keptBoth, row.keptApart);
        EXPECT_EQ(bloc->document()->text(), both);
        EXPECT_EQ(shown.currentPage.title, QString::fromLatin1(row.expectedTitle));
        const QList<PageVersion> versions = versionsOf(t.page.id);
        const bool versioned = std::any_of(versions.cbegin(), versions.cend(), [&](const PageVersion &v) {
            return v.title == QStringLiteral("Theirs") && v.content == pulled.content;
        });
        EXPECT_EQ(versioned, row.keptApart);

        // The merge is in the document, and the holder saves it as an edit (no screen
        // asks it to); it goes out with the next push.
        settle();
        if (row.save == Save::failing) {
            repos.pages->failOn.remove(QStringLiteral("update"));
            advance(PageSaver::firstRetryPause);
        } else {
            advance(WritingBloc::saveDelay);
        }
        const Page stored = *repos.pages->stored(t.page.id);
        EXPECT_EQ(stored.content, both);
        EXPECT_EQ(stored.title, QString::fromLatin1(row.expectedTitle));
        EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
        EXPECT_FALSE(bloc->document()->hasUnsaved());
    }
}

// Where the author's waiting edit cannot be merged with the pulled text, it stays and
// goes on being saved, and the pulled text is kept as a version of the page.
TEST_F(WritingBlocPullTest, AnEditThatCannotBeMergedStaysAndThePulledTextIsKeptAsAVersion)
{
    const struct {
        const char *name;
        bool baseKnown;
        QString typed;
    } rows[] = {
        {"the text the pull replaced is not known", false, QStringLiteral("mine, typed here")},
        {"a text no merge takes", true, QStringLiteral("mine") + QChar(0) + QStringLiteral(" typed here")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Tree t = storeTree();
        open(t.page);
        const QString typed = row.typed;
        bloc->document()->controller()->setText(typed);
        bloc->add(PageUpdated{.title = t.page.title, .pageId = t.page.id});
        settle();
        PulledPage pulled = serverWrites(t.page, QStringLiteral("Theirs"), QStringLiteral("Typed there."));
        if (!row.baseKnown) {
            pulled.localTitle.reset();
            pulled.localContent.reset();
        }
        seen.clear();

        announce(pulled);

        ASSERT_EQ(seen.size(), 1u) << "one notice";
        EXPECT_TRUE(seen.back().pullNotice.keptBoth);
        EXPECT_FALSE(seen.back().pullNotice.merged);
        EXPECT_EQ(seen.back().status, WritingStatus::pageUpdated) << "no rebuild of the editor";
        ASSERT_FALSE(versionsOf(t.page.id).isEmpty());
        EXPECT_EQ(versionsOf(t.page.id).last().title, QStringLiteral("Theirs"));
        EXPECT_EQ(versionsOf(t.page.id).last().content, QStringLiteral("Typed there."));

        advance(WritingBloc::saveDelay);
        const Page stored = *repos.pages->stored(t.page.id);
        EXPECT_EQ(stored.content, typed);
        EXPECT_EQ(stored.syncStatus, SyncItemStatus::updated);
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
    EXPECT_EQ(bloc->document()->text(), QStringLiteral("mine"));
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("addVersion")));
}

// Both renamed the open page, and the title this machine had sent gave way to the other
// machine's later one; the store kept this machine's page as a version. The open page
// shows the title taken and says a version was kept, without keeping another or saving.
TEST_F(WritingBlocPullTest, AnOpenPageWhoseSentTitleGaveWayShowsTheOtherTitleAndSaysAVersionWasKept)
{
    const Tree t = storeTree();
    open(t.page);
    Page stored = *repos.pages->stored(t.page.id);
    const QString own = stored.title;
    stored.title = QStringLiteral("Night falls");
    repos.pages->put(stored);
    repos.pages->calls.clear();
    seen.clear();

    announce(PulledPage{.id = t.page.id,
                        .title = QStringLiteral("Night falls"),
                        .content = t.page.content,
                        .keptLocal = true,
                        .merged = true,
                        .keptOwnText = true,
                        .mergedTitle = QStringLiteral("Night falls"),
                        .mergedContent = t.page.content,
                        .localTitle = own,
                        .localContent = t.page.content});

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.back().pullNotice.keptBoth) << "the author is told a version was kept";
    EXPECT_TRUE(seen.back().pullNotice.titleGaveWay) << "and that it holds the author's title";
    EXPECT_TRUE(seen.back().pullNotice.merged);
    EXPECT_FALSE(seen.back().pullNotice.saveMerge);
    EXPECT_EQ(seen.back().currentPage.title, QStringLiteral("Night falls"));
    EXPECT_EQ(bloc->document()->text(), t.page.content);
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("addVersion")));
    advance(WritingBloc::saveDelay);
    EXPECT_FALSE(repos.pages->wasCalled(QStringLiteral("update")));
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
    EXPECT_EQ(bloc->document()->text(), shown.page.content);

    // A merge lost nothing: nothing to say.
    seen.clear();
    announce(PulledPage{.id = other.page.id, .title = QStringLiteral("Chapter two"), .content = QStringLiteral("both"),
                        .merged = true});
    EXPECT_TRUE(seen.empty());

    // The texts merged but the titles did not: a version holds one of them, which is said
    // with the page's title now, and whose title the version holds.
    const struct {
        const char *name;
        bool ownGaveWay;
        const char *titleNow;
        const char *ownText; // the author's text, where it gave way too
    } rows[] = {{"the author's title stayed", false, "Chapter 2: rain", "both"},
                {"the author's sent title gave way", true, "Chapter 2: snow", "both"},
                {"the author's sent text gave way", true, "Chapter 2: snow", "mine alone"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        seen.clear();
        announce(PulledPage{.id = other.page.id,
                            .title = QStringLiteral("Chapter 2: snow"),
                            .content = QStringLiteral("both"),
                            .keptLocal = true,
                            .merged = true,
                            .keptOwnText = row.ownGaveWay,
                            .mergedTitle = QString::fromUtf8(row.titleNow),
                            .mergedContent = QStringLiteral("both"),
                            .localTitle = QStringLiteral("Chapter 2: rain"),
                            .localContent = QString::fromUtf8(row.ownText)});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen.back().pullNotice.keptBoth);
        EXPECT_EQ(seen.back().pullNotice.titleGaveWay, row.ownGaveWay);
        EXPECT_EQ(seen.back().pullNotice.textGaveWay, row.ownGaveWay && row.ownText != std::string_view("both"));
        EXPECT_EQ(seen.back().pullNotice.elsewhere, std::optional<QString>(QString::fromUtf8(row.titleNow)));
        EXPECT_EQ(bloc->document()->text(), shown.page.content);
    }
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
    EXPECT_EQ(bloc->document()->text(), QStringLiteral("Typed there meanwhile."));
    EXPECT_FALSE(seen.back().pullNotice.keptBoth);
}

} // namespace
