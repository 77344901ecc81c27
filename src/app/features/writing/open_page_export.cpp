#include "app/features/writing/open_page_export.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/state/async.h"
#include "app/features/writing/bloc/writing_bloc.h"

namespace {

// The shortcut shows no answer (the page tree's menu does). A missing writing holder is
// reported by launch, not passed over.
QCoro::Task<void> exportOpenPage()
{
    const std::shared_ptr<WritingBloc> writing = Injector::instance().shared<WritingBloc>();
    co_await writing->exportCurrentPage();
}

} // namespace

namespace open_page_export {

void registerFactories()
{
    UiFactories::exportOpenPage.set([] { launch(exportOpenPage(), QStringLiteral("exporting the page failed")); });
}

}  // namespace open_page_export
