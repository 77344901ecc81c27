/*
 * Builds a stack from the bottom up: the object store opened in the given folder, a data source
 * over it, then the page, story and notebook repositories on that data source. makeWritingBloc
 * wraps the repositories in use cases and hands those to a new bloc, so a save made through the
 * bloc ends in the same store that the public repository members read. Teardown runs the other
 * way.
 */
#pragma once

// The writing repositories over a real object store in a folder, and a WritingBloc
// on the real use cases over them: what the editor's saves go through in the
// application. Used by the editor benchmark and the save tests that kill a process.

#include "app/features/writing/bloc/writing_bloc.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/datasources/remote/http_client.h"
#include "data/reposities/notebook_reposity_impl.h"
#include "data/reposities/page_reposity_impl.h"
#include "data/reposities/story_reposity_impl.h"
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
#include "fakes/fake_file_dialogs.h"

#include <memory>

class RealWritingStore {
public:
    explicit RealWritingStore(const QString &directory)
    {
        store_ = ObjectStore::open(directory);
        source_ = std::make_unique<ObjectStoreDataSource>(store_);
        // Only server operations reach the client; nothing here calls them.
        auto client = std::make_shared<PageClient>(std::make_shared<HttpClient>(), QStringLiteral("http://127.0.0.1:9"));
        auto dialogs = std::make_shared<FakeFileDialogs>();
        // The order matters: the stories are built on the pages and the notebooks on the stories,
        // each taking the one before by reference.
        pages = std::make_shared<PageReposityImpl>(*source_, client, dialogs);
        stories = std::make_shared<StoryReposityImpl>(*pages, *source_, dialogs);
        notebooks = std::make_shared<NotebookReposityImpl>(*source_, *stories, dialogs);
    }
    ~RealWritingStore()
    {
        // Left to themselves, members are destroyed in reverse order of declaration, which would
        // take source_ and store_ away before the repositories built on them. The resets go from
        // the top of the stack down instead.
        notebooks.reset();
        stories.reset();
        pages.reset();
        source_.reset();
        store_.reset();
    }

    // Each call gives a new bloc with its own use cases over the shared repositories. Destroy the
    // bloc before this object: its use cases can keep the repositories alive, but source_ has one
    // owner and goes with this object.
    std::unique_ptr<WritingBloc> makeWritingBloc() const
    {
        std::shared_ptr<PageReposity> p = pages;
        std::shared_ptr<StoryReposity> s = stories;
        std::shared_ptr<NotebookReposity> n = notebooks;
        return std::make_unique<WritingBloc>(
            std::make_shared<GetRecentPageUseCase>(p, s), std::make_shared<GetWritingItemUseCase>(n, s, p),
            std::make_shared<UpdateWritingItemUseCase>(n, s, p), std::make_shared<GetRecentPageListUseCase>(p),
            std::make_shared<FetchPageUseCase>(p), std::make_shared<GetPageVersionListUseCase>(p),
            std::make_shared<ExportPageUseCase>(p), std::make_shared<RestorePageUseCase>(p),
            std::make_shared<GetRestorePageListUseCase>(p), std::make_shared<ClearRestorePageListUseCase>(p),
            std::make_shared<UploadPageUseCase>(p));
    }

    std::shared_ptr<PageReposityImpl> pages;
    std::shared_ptr<StoryReposityImpl> stories;
    std::shared_ptr<NotebookReposityImpl> notebooks;

private:
    std::shared_ptr<ObjectStore> store_;
    std::unique_ptr<ObjectStoreDataSource> source_;
};
