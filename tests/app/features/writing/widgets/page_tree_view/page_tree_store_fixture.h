/*
 * Builds the bloc for each test and offers a way to fetch a tree and wait until it has settled.
 * makeBloc() wires the use cases to the base fixture's repositories and lets a test put its own
 * create or story list in their place. fetch() adds the event, and settle() alternates between the
 * event loop and the manual delay until loading is over. The bloc is destroyed before the base
 * teardown, because its use cases reach into repositories which that fixture owns.
 */
#pragma once

// PageTreeBloc over the real use cases and repositories on a temporary store (the
// writing-tree fixture of the data tests), with waits resolved by hand.

#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/tree/tree_controller.h"
#include "core/platform/platform_services.h"
#include "data/reposities/writing_tree_fixture.h"
#include "domain/usecases/writing/create_writing_item_usecase.h"
#include "domain/usecases/writing/delete_writing_item_usecase.h"
#include "domain/usecases/writing/export_notebook_usecase.h"
#include "domain/usecases/writing/export_page_usecase.h"
#include "domain/usecases/writing/export_story_usecase.h"
#include "domain/usecases/writing/get_notebook_list_by_user_usecase.h"
#include "domain/usecases/writing/get_page_list_by_parent_usecase.h"
#include "domain/usecases/writing/get_page_list_by_story_usecase.h"
#include "domain/usecases/writing/get_story_list_by_notebook_usecase.h"
#include "domain/usecases/writing/get_writing_item_usecase.h"
#include "domain/usecases/writing/update_writing_item_usecase.h"
#include "fakes/manual_delay.h"
#include "support/drive_until_quiet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>

class PageTreeStoreFixture : public WritingTreeTest {
protected:
    void SetUp() override
    {
        WritingTreeTest::SetUp();
        // Installed before the bloc is made, so that its waits go to the hand-driven delay from
        // the start.
        PlatformServices::setDelay(delay);
        // The empty deleters leave ownership with the base fixture; a normal shared_ptr would
        // delete the repositories a second time. These pointers are therefore valid only until the
        // base teardown.
        pageReposity = std::shared_ptr<PageReposity>(pages.get(), [](PageReposity *) {});
        storyReposity = std::shared_ptr<StoryReposity>(stories.get(), [](StoryReposity *) {});
        notebookReposity = std::shared_ptr<NotebookReposity>(notebooks.get(), [](NotebookReposity *) {});
        bloc = makeBloc();
    }
    void TearDown() override
    {
        bloc.reset();
        WritingTreeTest::TearDown();
    }

    // A null argument selects the real use case, so makeBloc(create) replaces creation alone, and
    // a test that replaces only the story list passes {} first.
    std::unique_ptr<PageTreeBloc> makeBloc(std::shared_ptr<PageTreeBloc::ItemCreate> create = {},
                                           std::shared_ptr<PageTreeBloc::StoryList> storyList = {})
    {
        if (!create)
            create = std::make_shared<CreateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity);
        if (!storyList)
            storyList = std::make_shared<GetStoryListByNotebookUseCase>(storyReposity);
        // The closing lambda reads signedInUser when called, so a test can change the user after
        // the bloc exists.
        return std::make_unique<PageTreeBloc>(
            std::make_shared<GetPageListByParentUseCase>(pageReposity), storyList,
            std::make_shared<GetPageListByStoryUseCase>(pageReposity),
            std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<DeleteWritingItemUseCase>(notebookReposity, storyReposity, pageReposity), create,
            std::make_shared<UpdateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<GetNotebookListByUserUseCase>(notebookReposity),
            std::make_shared<ExportPageUseCase>(pageReposity), std::make_shared<ExportStoryUseCase>(storyReposity),
            std::make_shared<ExportNotebookUseCase>(notebookReposity), [this] { return signedInUser; });
    }

    // Runs the fetch to its end: its reads, then the 500 ms pause.
    void settle()
    {
        using namespace std::chrono_literals;
        QElapsedTimer timer;
        timer.start();
        // The limit is real time, because the reads finish through the event loop, while the pause
        // passes only by advance(). Pending waits are looked at before the status, so the loop
        // does not return while one is left, even if loading is already over.
        while (timer.elapsed() < 2000) {
            QCoreApplication::processEvents();
            if (delay->pendingCount() > 0)
                delay->advance(500ms);
            else if (bloc->state().status != PageTreeStatus::loading)
                return;
        }
        ADD_FAILURE() << "the fetch did not end";
    }

    // The author is a parameter apart from signedInUser, so a tree can be fetched under another
    // user's id. The state is returned by value and keeps its content when later events change the
    // bloc.
    PageTreeState fetch(const QString &id, const QString &notebookId, const QString &author)
    {
        PageTreeFetched event;
        event.id = id;
        event.notebookId = notebookId;
        event.author = author;
        bloc->add(event);
        settle();
        return bloc->state();
    }

    // "Story[Group[Child,...],Page]" with the labels.
    static QString labels(const QList<TreeNode> &nodes)
    {
        QStringList parts;
        for (const TreeNode &n : nodes)
            parts.append(n.children.isEmpty() ? n.label : n.label + QLatin1Char('[') + labels(n.children) + QLatin1Char(']'));
        return parts.join(QLatin1Char(','));
    }

    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    std::shared_ptr<PageReposity> pageReposity;
    std::shared_ptr<StoryReposity> storyReposity;
    std::shared_ptr<NotebookReposity> notebookReposity;
    QString signedInUser = writingtree::alice;
    // Declared last, so it is destroyed before the repository pointers and the delay even without
    // the reset in TearDown.
    std::unique_ptr<PageTreeBloc> bloc;
};
