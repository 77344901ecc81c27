/*
 * Checks the search dialog and the cubit behind it against scripted use cases, so no real storage
 * is read and each answer is chosen by the test. The cubit tests drive a search or an openable
 * check directly, while the dialog tests type into the real field and follow the text through the
 * debounce pause, the use case, the settling pause and the list. Time is a fixture-controlled
 * delay that moves only when a test advances it, which lets the tests check the state one
 * millisecond before a pause ends. Answers must be queued or held before the step that starts the
 * search, and the two pauses are passed in order because the second begins only after the first
 * has led to a search.
 */
#include "app/features/search/widgets/search_dialog.h"

#include "app/core/di/injector.h"
#include "app/core/state/async.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QPropertyAnimation>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace {

using SearchUseCase = ScriptedUseCase<DataListResult<Page>, PageListParams>;
using ReadUseCase = ScriptedUseCase<WritingItem, WritingItemParams>;

// Ids and titles both carry the index from 0, so pagesTitled(2) gives p0 "Page 0" and p1 "Page 1".
QList<Page> pagesTitled(int count, const QString &prefix = QStringLiteral("Page "))
{
    QList<Page> pages;
    for (int i = 0; i < count; ++i) {
        Page page;
        page.id = QStringLiteral("p%1").arg(i);
        page.title = prefix + QString::number(i);
        pages.append(page);
    }
    return pages;
}

// The total is passed apart from the pages so that a test can report more hits than it returns,
// such as 100 pages out of 250.
DataResponse<DataListResult<Page>> hits(QList<Page> pages, int total)
{
    return DataResponse<DataListResult<Page>>::ok(DataListResult<Page>{std::move(pages), total});
}

// Each test builds its own SearchCubit on these two use cases and opens no dialog.
class SearchCubitTest : public UiFixture {
protected:
    std::shared_ptr<SearchUseCase> useCase = std::make_shared<SearchUseCase>(hits({}, 0));
    std::shared_ptr<ReadUseCase> reader = std::make_shared<ReadUseCase>();
};

class SearchDialogTest : public UiFixture {
protected:
    // The dialog is not handed a profile, so the ProfileCubit has to be in the injector before
    // open() creates one. The default answer builds its titles from the keyword: searching "Page"
    // gives "Page 0", "Page 1" and "Page 2", hence three rows wherever a test queues nothing of
    // its own.
    void SetUp() override
    {
        UiFixture::SetUp();
        profiles = injector.registerSingleton(std::make_shared<ProfileCubit>(
            std::make_shared<ScriptedUseCase<Profile, NoParams>>(), std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
            std::make_shared<ScriptedUseCase<ImageQuota, QString>>()));
        Profile profile;
        profile.user.id = QStringLiteral("u1");
        profiles->updateProfile(ProfileParams{.profile = profile});
        useCase->answerWith([](const PageListParams &params) { return hits(pagesTitled(3, params.keyword + u' '), 3); });
    }

    // The window must be shown and exposed before the dialog goes up, because the field can hold
    // keyboard focus only in a window that is really on screen. The last check makes sure that
    // later key clicks start from a focused field.
    void open()
    {
        overlayHost();
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        dialog = new SearchDialog(useCase, reader);
        handle = StyledDialog::show(dialog, Qt::AlignTop | Qt::AlignHCenter);
        processEvents();
        ASSERT_TRUE(dialog->field()->hasFocus());
    }

    // Types `text` (replacing the field's text) as the user would.
    void type(const QString &text)
    {
        // Selecting everything makes the first key replace the old text. An empty text needs a
        // Backspace, since keyClicks with an empty string sends no key and would leave the
        // selection in place.
        dialog->field()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(dialog->field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(dialog->field(), text);
    }
    // Moves the controlled delay first and then runs the event loop, so that whatever the elapsed
    // pause has queued is done before the test looks.
    void pass(int ms)
    {
        delay->advance(std::chrono::milliseconds(ms));
        processEvents();
    }
    // One entry for each call of the use case, in call order, so its size also tells how many
    // searches were started.
    QStringList keywords() const
    {
        QStringList asked;
        for (const PageListParams &p : useCase->calls)
            asked.append(p.keyword);
        return asked;
    }
    int rows() const { return dialog->results()->model()->rowCount(); }

    std::shared_ptr<ProfileCubit> profiles;
    std::shared_ptr<SearchUseCase> useCase = std::make_shared<SearchUseCase>();
    std::shared_ptr<ReadUseCase> reader = std::make_shared<ReadUseCase>();
    // A QPointer turns null when the dialog is deleted, which lets a test check that closing
    // really destroyed it.
    QPointer<SearchDialog> dialog;
    DialogHandle handle;
};

} // namespace

TEST_F(SearchCubitTest, LoadingThenTheHitsAfterTheSettlingPause)
{
    SearchCubit cubit(useCase, reader);
    useCase->queue(hits(pagesTitled(100), 250));
    PageListParams params;
    params.keyword = QStringLiteral("Page");
    params.limit = 100;
    // Started without waiting for the result: the search stays suspended until the test itself
    // advances the delay, and the loading state has to be seen in between.
    launch(cubit.search(params), QStringLiteral("search"));
    ASSERT_EQ(cubit.state().status, SearchStatus::loading);
    // While loading, the total is -1, which keeps "not known yet" apart from a search that found
    // 0.
    EXPECT_EQ(cubit.state().total, -1);
    delay->advance(std::chrono::milliseconds(299));
    EXPECT_EQ(cubit.state().status, SearchStatus::loading) << "the answer waits a further 300 ms";
    delay->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(cubit.state().status, SearchStatus::loaded);
    EXPECT_EQ(cubit.state().items.size(), 100);
    EXPECT_EQ(cubit.state().total, 250);
    EXPECT_EQ(cubit.state().items.front(), (SearchResultItem{QStringLiteral("p0"), QStringLiteral("Page 0")}));

    // No hit, a failure and an error all end empty, after the same pause.
    useCase->queue(hits({}, 0));
    useCase->queue(DataResponse<DataListResult<Page>>::fail());
    useCase->throwNext(std::runtime_error("store gone"));
    // Each round uses up one of the three scripted outcomes, and all must end in the same state,
    // with the total at 0 and not left at -1.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        launch(cubit.search(params), QStringLiteral("search"));
        EXPECT_EQ(cubit.state().status, SearchStatus::loading);
        delay->advance(std::chrono::milliseconds(300));
        EXPECT_EQ(cubit.state(), (SearchState{SearchStatus::empty, {}, 0}));
    }
}

TEST_F(SearchCubitTest, ASearchRunningWhenTheHolderClosesEmitsNothingMore)
{
    // Holding the use case keeps the search suspended inside it while the cubit closes. The full
    // 300 ms are passed after the release, so an unchanged state cannot be explained by a pause
    // still running.
    SearchCubit cubit(useCase, reader);
    useCase->hold();
    launch(cubit.search(PageListParams{}), QStringLiteral("search"));
    ASSERT_EQ(cubit.state().status, SearchStatus::loading);
    cubit.close();
    useCase->releaseAll();
    delay->advance(std::chrono::milliseconds(300));
    EXPECT_EQ(cubit.state().status, SearchStatus::loading);
}

// A picked hit is opened only while its page is still stored outside the recycle bin.
TEST_F(SearchCubitTest, AHitIsOpenableOnlyWhileItsPageIsStoredOutsideTheBin)
{
    const auto pageWithStatus = [](int status) {
        Page page;
        page.id = QStringLiteral("p1");
        page.status = status;
        return DataResponse<WritingItem>::ok(WritingItem{page});
    };
    // The answers are stored as functions and scripted only when their case runs, so one case's
    // answer cannot be consumed by another. The last case is a successful read that holds a Story,
    // so success alone does not make a hit openable.
    const struct {
        const char *name;
        std::function<void()> answer;
        bool openable;
    } cases[] = {
        {"a stored page", [&] { reader->queue(pageWithStatus(0)); }, true},
        {"a page in the recycle bin", [&] { reader->queue(pageWithStatus(-1)); }, false},
        {"no such page", [&] { reader->queue(DataResponse<WritingItem>::ok()); }, false},
        {"a failed read", [&] { reader->queue(DataResponse<WritingItem>::fail()); }, false},
        {"a store error", [&] { reader->throwNext(std::runtime_error("disk I/O error")); }, false},
        {"a story under that id", [&] { reader->queue(DataResponse<WritingItem>::ok(WritingItem{Story{}})); }, false},
    };
    SearchCubit cubit(useCase, reader);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.answer();
        EXPECT_EQ(awaitTask(cubit.isOpenable(QStringLiteral("p1"))), c.openable);
        // Guards the calls to last() below, which need a non-empty list.
        ASSERT_FALSE(reader->calls.isEmpty());
        EXPECT_EQ(reader->calls.last().type, WritingItemType::page);
        EXPECT_EQ(reader->calls.last().id, QStringLiteral("p1"));
    }
}

TEST_F(SearchDialogTest, TheKeywordIsTrimmedAndAnUnchangedOneStartsNoSearch)
{
    open();
    type(QStringLiteral("  apple "));
    pass(SearchDialog::debounceMs);
    ASSERT_EQ(keywords(), QStringList{QStringLiteral("apple")});
    const PageListParams &asked = useCase->calls.front();
    // This is the id of the profile set in SetUp; the other fields show that the first 100 hits
    // are asked for with no story or parent given.
    EXPECT_EQ(asked.userId, QStringLiteral("u1"));
    EXPECT_EQ(asked.offset, 0);
    EXPECT_EQ(asked.limit, 100);
    EXPECT_EQ(asked.storyId, QString());
    EXPECT_EQ(asked.parentId, QString());

    // The field now ends in two blanks, but trimming still gives "apple", equal to the last
    // keyword, so the full pause passes without a second call.
    QTest::keyClick(dialog->field(), Qt::Key_Space);
    pass(SearchDialog::debounceMs);
    EXPECT_EQ(keywords().size(), 1) << "a trailing blank is the same keyword";
}

TEST_F(SearchDialogTest, KeystrokesWithinThePauseGiveOneSearch)
{
    open();
    // Every key is followed by one millisecond less than the pause. By the third key more than a
    // whole pause has gone by since the first, so the list of calls stays empty only if each key
    // restarts the wait.
    for (const QChar c : QStringLiteral("abc")) {
        QTest::keyClick(dialog->field(), c.toLatin1());
        pass(SearchDialog::debounceMs - 1);
    }
    EXPECT_TRUE(useCase->calls.isEmpty());
    pass(1);
    EXPECT_EQ(keywords(), QStringList{QStringLiteral("abc")});
}

TEST_F(SearchDialogTest, HitsShowUnderTheBarAndAnEmptiedQueryKeepsThem)
{
    useCase->queue(hits(pagesTitled(100), 250));
    open();
    type(QStringLiteral("Page"));
    // The debounce pause starts the search and shows the loading widget; the settling pause that
    // follows is what brings the hits.
    pass(SearchDialog::debounceMs);
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("searchLoading"))->isVisible());
    pass(SearchCubit::settleMs);
    EXPECT_FALSE(dialog->findChild<QWidget *>(QStringLiteral("searchLoading"))->isVisible());
    ASSERT_TRUE(dialog->results()->isVisible());
    EXPECT_EQ(rows(), 100);
    EXPECT_EQ(dialog->cubit()->state().total, 250);

    // Emptying the query is taken at once and keeps the hits on screen.
    type(QString());
    EXPECT_EQ(dialog->query(), QString());
    EXPECT_EQ(rows(), 100);
    EXPECT_EQ(useCase->calls.size(), 1);

    // A search without hits shows the placeholder after the pause.
    useCase->queue(hits({}, 0));
    type(QStringLiteral("zzz"));
    pass(SearchDialog::debounceMs);
    pass(SearchCubit::settleMs);
    EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("searchEmpty"))->isVisible());
    EXPECT_FALSE(dialog->results()->isVisible());
}

TEST_F(SearchDialogTest, KeysAndFocusInTheBar)
{
    open();
    type(QStringLiteral("Page"));
    pass(SearchDialog::debounceMs);
    pass(SearchCubit::settleMs);
    ASSERT_EQ(rows(), 3);
    // Moving to the hits takes the focus from the field, which closes the dialog only when the
    // query is empty.
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    EXPECT_TRUE(dialog->results()->hasFocus()) << "Arrow Down moves on towards the hits";
    EXPECT_EQ(overlayHost().dialogCount(), 1) << "the query is not empty";
    dialog->field()->setFocus();

    // Escape closes even with hits on screen.
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0);
}

// Left for the hits, the bar closes: its toggle gives way to the close button, which
// closes the dialog; back in the field the bar opens again.
TEST_F(SearchDialogTest, TheClosedBarShowsTheCloseButton)
{
    open();
    auto *toggle = dialog->findChild<QWidget *>(QStringLiteral("searchToggle"));
    auto *closeButton = dialog->findChild<QAbstractButton *>(QStringLiteral("searchClose"));
    ASSERT_TRUE(toggle && closeButton);
    EXPECT_TRUE(dialog->isBarOpen());
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_FALSE(closeButton->isVisible());

    type(QStringLiteral("Page"));
    pass(SearchDialog::debounceMs);
    pass(SearchCubit::settleMs);
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    ASSERT_TRUE(dialog->results()->hasFocus());
    EXPECT_FALSE(dialog->isBarOpen());
    EXPECT_FALSE(toggle->isVisible());
    EXPECT_TRUE(closeButton->isVisible());
    // The button's geometry is relative to its parent, so it is shifted by the parent's position
    // in the dialog before checking that the whole button lies inside.
    EXPECT_TRUE(QRect(QPoint(), dialog->size()).contains(closeButton->geometry().translated(
        closeButton->parentWidget()->mapTo(dialog, QPoint()))));

    dialog->field()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(dialog->isBarOpen());
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_FALSE(closeButton->isVisible());

    // The close button is hidden while the bar is open, so the focus has to leave the field again
    // before the button can be clicked.
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0);
}

// The bar enters sliding down from above the window over 300 ms.
TEST_F(SearchDialogTest, TheBarSlidesDownAsItEnters)
{
    // Animations run at full length only while the dialog is being opened; the scale goes back to
    // 0 once the slide has been created with its duration.
    Motion::scale = 1;
    open();
    Motion::scale = 0;
    QPropertyAnimation *slide = nullptr;
    // The dialog may own other animations, so the slide is picked by the property it drives.
    for (auto *animation : dialog->findChildren<QPropertyAnimation *>())
        if (animation->propertyName() == "barDrop")
            slide = animation;
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), SearchDialog::barSlideMs);
    EXPECT_EQ(SearchDialog::barSlideMs, 300);
    EXPECT_GT(slide->startValue().toInt(), 0);
    EXPECT_EQ(slide->endValue().toInt(), 0);

    // Above the window's top while it starts, in its place at the end.
    auto *bar = dialog->findChild<QWidget *>(QStringLiteral("searchBar"));
    const int rest = SearchDialog::barTop - 6;  // the bar's shadow margin reaches above it
    // Copied before the animation is run to its end, as slide must not be used after that.
    const int drop = slide->startValue().toInt();
    slide->setCurrentTime(0);
    // At the start even the bar's lower edge is at or above the window's top, so nothing of it
    // shows.
    EXPECT_LE(bar->y() + bar->height(), 0);
    slide->setCurrentTime(slide->duration() / 2);
    EXPECT_GT(bar->y(), rest - drop);
    EXPECT_LT(bar->y(), rest);
    slide->setCurrentTime(slide->duration());  // the animation ends (and goes) here
    EXPECT_EQ(bar->y(), rest);
}

TEST_F(SearchDialogTest, LosingTheFocusWithAnEmptyQueryCloses)
{
    open();
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // cannot take the focus.
    auto *outside = new QLineEdit(&window());
    outside->show();
    // The text is typed and removed with no pause passed, so the query is empty again before any
    // search starts.
    type(QStringLiteral("x"));
    type(QString());
    outside->setFocus(Qt::MouseFocusReason);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0);
}

TEST_F(SearchDialogTest, ClosingDuringASearchHasNoEffect)
{
    open();
    useCase->hold();
    type(QStringLiteral("Page"));
    pass(SearchDialog::debounceMs);
    // Confirms that the search is really waiting in the use case before Escape closes the dialog;
    // otherwise the release below would resume nothing.
    ASSERT_EQ(useCase->heldCount(), 1);
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0);
    useCase->releaseAll();
    pass(SearchCubit::settleMs);
    processEvents();
    EXPECT_TRUE(dialog.isNull()) << "the dialog is gone and nothing was resumed in it";
}

// A title is plain text: markup in it is shown as it stands, the matches in their case.
TEST_F(SearchDialogTest, MatchesAreFoundInAnyLetterCase)
{
    using Matches = QList<std::pair<int, int>>;
    // Each pair is a start and a length: "Apple pie, " is 11 characters long, so the second match
    // is {11, 5}.
    EXPECT_EQ(SearchResultDelegate::matches(QStringLiteral("Apple pie, apple"), QStringLiteral("APPLE")),
              (Matches{{0, 5}, {11, 5}}));
    EXPECT_EQ(SearchResultDelegate::matches(QStringLiteral("<b>x</b>"), QStringLiteral("<b>")), (Matches{{0, 3}}));
    // Matches do not overlap: after {0, 2} the scan goes on at index 2, where a single "a" is
    // left, so the pair starting at 1 is not reported.
    EXPECT_EQ(SearchResultDelegate::matches(QStringLiteral("aaa"), QStringLiteral("aa")), (Matches{{0, 2}}));
    EXPECT_TRUE(SearchResultDelegate::matches(QStringLiteral("abc"), QString()).isEmpty());
}
