#pragma once

// WritingBloc over the real use cases and the in-memory writing repositories, with
// waits resolved by hand and every emitted state recorded.

#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "domain/usecases/writing/add_page_version_usecase.h"
#include "domain/usecases/writing/clear_restore_page_list_usecase.h"
#include "domain/usecases/writing/export_page_usecase.h"
#include "domain/usecases/writing/fetch_page_usecase.h"
#include "domain/usecases/writing/get_page_version_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_usecase.h"
#include "domain/usecases/writing/get_restore_page_list_usecase.h"
#include "domain/usecases/writing/get_writing_item_usecase.h"
#include "domain/usecases/writing/restore_page_usecase.h"
#include "domain/usecases/writing/update_writing_item_usecase.h"
#include "domain/usecases/writing/upload_page_usecase.h"
#include "fakes/fake_writing_reposities.h"
#include "fakes/manual_delay.h"
#include "support/platform_fixture.h"

#include <QCoreApplication>

class WritingBlocFixture : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        PlatformServices::setDelay(delay);
        bloc = makeBloc();
        bloc->subscribe(bloc.get(), [this](const WritingState &, const WritingState &next) { seen.push_back(next); });
    }
    void TearDown() override
    {
        bloc.reset();
        PlatformFixture::TearDown();
    }

    std::unique_ptr<WritingBloc> makeBloc()
    {
        auto pages = std::static_pointer_cast<PageReposity>(repos.pages);
        auto stories = std::static_pointer_cast<StoryReposity>(repos.stories);
        auto notebooks = std::static_pointer_cast<NotebookReposity>(repos.notebooks);
        return std::make_unique<WritingBloc>(
            std::make_shared<GetRecentPageUseCase>(pages, stories),
            std::make_shared<GetWritingItemUseCase>(notebooks, stories, pages),
            std::make_shared<UpdateWritingItemUseCase>(notebooks, stories, pages),
            std::make_shared<GetRecentPageListUseCase>(pages), std::make_shared<FetchPageUseCase>(pages),
            std::make_shared<GetPageVersionListUseCase>(pages), std::make_shared<ExportPageUseCase>(pages),
            std::make_shared<RestorePageUseCase>(pages), std::make_shared<GetRestorePageListUseCase>(pages),
            std::make_shared<ClearRestorePageListUseCase>(pages), std::make_shared<UploadPageUseCase>(pages),
            std::make_shared<AddPageVersionUseCase>(pages), pulls.stream());
    }

    // A notebook, a story in it and a page in the story, stored.
    struct Tree {
        Notebook notebook;
        Story story;
        Page page;
    };
    Tree storeTree(SyncItemStatus pageStatus = SyncItemStatus::synced, bool inDefaultNotebook = false)
    {
        Tree t;
        const int n = int(repos.pages->items.size());
        t.notebook = Notebook{.title = QStringLiteral("Novels"), .id = QStringLiteral("nb%1").arg(n),
                              .syncStatus = SyncItemStatus::synced};
        t.story = Story{.title = QStringLiteral("First"), .order = 0, .id = QStringLiteral("st%1").arg(n),
                        .syncStatus = SyncItemStatus::synced};
        if (!inDefaultNotebook)
            t.story.notebook = Notebook{.id = t.notebook.id};
        t.page = Page{.title = QStringLiteral("Chapter %1").arg(n), .order = 0, .id = QStringLiteral("pg%1").arg(n),
                      .author = User{.id = QStringLiteral("alice")}, .story = Story{.id = t.story.id},
                      .content = QStringLiteral("It was a dark night."), .syncStatus = pageStatus};
        repos.notebooks->put(t.notebook);
        repos.stories->put(t.story);
        repos.pages->put(t.page);
        return t;
    }

    // Lets started coroutines run; waits stay pending until advanced.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by)
    {
        delay->advance(by);
        settle();
    }

    // Opens the page as the writing screen does at its start, without a wait.
    void open(const Page &page)
    {
        bloc->add(PageLoaded{.page = page});
        settle();
        seen.clear();
    }

    // Types `text` into the open page, as an editor showing it does: the text edited in
    // the holder's document, and an edit without a text of its own.
    void type(const QString &text)
    {
        bloc->document()->controller()->setText(text);
        bloc->add(PageUpdated{.title = bloc->state().currentPage.title, .pageId = bloc->state().currentPage.id});
        settle();
    }

    std::vector<WritingStatus> statuses() const
    {
        std::vector<WritingStatus> out;
        for (const auto &s : seen)
            out.push_back(s.status);
        return out;
    }

    std::shared_ptr<ManualDelay> delay = std::make_shared<ManualDelay>();
    FakeWritingReposities repos;
    // What the synchronisation announces of the pages a pull changed.
    EventSource<PulledPage> pulls;
    std::unique_ptr<WritingBloc> bloc;
    std::vector<WritingState> seen;
};
