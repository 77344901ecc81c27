/*
 * Opens the dialogs of the page tree through factories, so that the tree's code needs no dialog
 * class. Each public function asks its factory for a widget and gives the result to showMade,
 * which skips a null one.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree_dialogs.h"

#include "app/core/di/ui_factories.h"
#include "app/widgets/overlay/styled_dialog.h"

namespace page_tree_dialogs {

namespace {
void showMade(QWidget *dialog)
{
    if (dialog)
        StyledDialog::show(dialog);
}
} // namespace

void showPageRestoreDialog()
{
    showMade(UiFactories::pageRestoreDialog.make());
}

void showRecentOpenDialog()
{
    showMade(UiFactories::recentOpenDialog.make());
}

void showNotebookListDialog()
{
    showMade(UiFactories::notebookListDialog.make());
}

// The callback runs after this call has returned, so what it captures must still hold then;
// editGroup captures a QPointer for that reason.
void showNotebookDialog(FormType type, std::optional<Notebook> notebook, std::function<void(Notebook)> onSuccess)
{
    showMade(UiFactories::notebookDialog.make(type, std::move(notebook), std::move(onSuccess)));
}

void showStoryDialog(FormType type, QString notebookId, std::optional<Story> story, std::function<void(Story)> onSuccess)
{
    showMade(UiFactories::storyDialog.make(type, std::move(notebookId), std::move(story), std::move(onSuccess)));
}

void showGroupDialog(FormType type, QString storyId, std::optional<Page> group, std::function<void(Page)> onSuccess)
{
    showMade(UiFactories::groupDialog.make(type, std::move(storyId), std::move(group), std::move(onSuccess)));
}

} // namespace page_tree_dialogs
