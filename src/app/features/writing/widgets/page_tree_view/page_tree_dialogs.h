#pragma once

#include "domain/core/enums.h"
#include "domain/entities/writing_item.h"

#include <functional>
#include <optional>

// The dialogs the page tree opens. They are made by the named factories of the
// application (ui_factories.h); where none is set yet, nothing is shown.
namespace page_tree_dialogs {

void showPageRestoreDialog();
void showRecentOpenDialog();
void showNotebookListDialog();
void showNotebookDialog(FormType type, std::optional<Notebook> notebook, std::function<void(Notebook)> onSuccess);
void showStoryDialog(FormType type, QString notebookId, std::optional<Story> story, std::function<void(Story)> onSuccess);
void showGroupDialog(FormType type, QString storyId, std::optional<Page> group, std::function<void(Page)> onSuccess);

} // namespace page_tree_dialogs
