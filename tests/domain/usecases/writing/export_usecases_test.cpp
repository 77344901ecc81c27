/*
 * Runs the page, story and notebook export use cases against fake repositories and checks which
 * requests get as far as a repository. Each test awaits one or more calls, then compares the
 * response with what the fake recorded in `calls` and `exported`. Success with no data means
 * nothing was asked of the repository, while a bool in `data` is the repository's own answer.
 * Exceptions from the repository are expected to come out of the awaited call.
 */
#include "core/utils/errors.h"
#include "domain/usecases/writing/export_notebook_usecase.h"
#include "domain/usecases/writing/export_page_usecase.h"
#include "domain/usecases/writing/export_story_usecase.h"
#include "fakes/fake_writing_reposities.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportUseCases, PagesAndStoriesWithoutAnIdExportNothing)
{
    FakeWritingReposities repos;
    ExportPageUseCase exportPage{repos.pages};
    ExportStoryUseCase exportStory{repos.stories};

    // Both calls get a default ExportParams, so their ids are empty. The empty `calls` lists below
    // show that the use cases stop before the repository and still answer success.
    for (const auto &r : {awaitTask(exportPage.call({})), awaitTask(exportStory.call({}))}) {
        EXPECT_TRUE(r.success);
        EXPECT_FALSE(r.data.has_value());
    }
    EXPECT_TRUE(repos.pages->calls.isEmpty());
    EXPECT_TRUE(repos.stories->calls.isEmpty());

    // The user id plays no part for pages and stories.
    repos.pages->exportAnswer = false; // the user cancelled the save dialog
    const auto page = awaitTask(exportPage.call({.id = QStringLiteral("p1"), .userId = QStringLiteral("u1")}));
    const auto story = awaitTask(exportStory.call({.id = QStringLiteral("s1")}));
    // `data` is optional, so this demands a value that is present and false; an absent one would
    // not compare equal.
    EXPECT_EQ(page.data, false);
    EXPECT_EQ(story.data, true);
    EXPECT_EQ(repos.pages->exported, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(repos.stories->exported, QStringList{QStringLiteral("s1")});
}

TEST(ExportUseCases, ANotebookExportNeedsAnIdOrAUser)
{
    struct Case {
        const char *id;
        const char *userId;
        bool exported;
    };
    // An id or a user id is enough. For {"", "u1"} the fake must record the pair ("", "u1"), so
    // the empty id is passed on as it is and not filled in.
    const Case cases[] = {
        {"", "", false},
        {"", "u1", true}, // the user's default notebook
        {"n1", "", true},
        {"n1", "u1", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.userId);
        FakeWritingReposities repos;
        ExportNotebookUseCase useCase{repos.notebooks};
        const ExportParams params{.id = QString::fromLatin1(c.id), .userId = QString::fromLatin1(c.userId)};

        const auto response = awaitTask(useCase.call(params));

        EXPECT_TRUE(response.success);
        EXPECT_EQ(response.data.has_value(), c.exported);
        if (c.exported) {
            // Asserted rather than expected, because first() on an empty list is undefined.
            ASSERT_EQ(repos.notebooks->exported.size(), 1);
            EXPECT_EQ(repos.notebooks->exported.first(), qMakePair(params.id, params.userId));
        } else {
            EXPECT_TRUE(repos.notebooks->calls.isEmpty());
        }
    }
}

TEST(ExportUseCases, ExportErrorsReachTheCaller)
{
    FakeWritingReposities repos;
    repos.notebooks->throwIn(QStringLiteral("export_"), StoreError(QStringLiteral("unreadable")));
    ExportNotebookUseCase useCase{repos.notebooks};
    EXPECT_THROW(awaitTask(useCase.call({.id = QStringLiteral("n1")})), StoreError);
}

} // namespace
