#pragma once

#include "app/widgets/form/validators.h"
#include "domain/core/enums.h"
#include "domain/entities/writing_item.h"

#include <functional>
#include <optional>

class PageTreeBloc;
class QWidget;

// The form dialogs the page tree opens to create or rename a notebook, a story or a
// group. Each is the content to show with StyledDialog::show: it calls the tree's
// operation on confirm, reports the resulting item and closes on success, and stays
// open with what was typed on a failure.
namespace tree_dialogs {

// The check of every dialog's "title": not blank, then 1 to 100 characters as typed.
Validator titleValidator();

// Who is signed in, read when a create runs.
using UserId = std::function<QString()>;

QWidget *notebookDialog(PageTreeBloc *pageTree, UserId userId, FormType type, std::optional<Notebook> notebook,
                        std::function<void(Notebook)> onSuccess);
QWidget *storyDialog(PageTreeBloc *pageTree, UserId userId, FormType type, QString notebookId,
                     std::optional<Story> story, std::function<void(Story)> onSuccess);
QWidget *groupDialog(PageTreeBloc *pageTree, UserId userId, FormType type, QString storyId,
                     std::optional<Page> group, std::function<void(Page)> onSuccess);

// Sets the tree's dialog factories (these three and the notebook list) over the
// application's holders.
void registerFactories();

}  // namespace tree_dialogs
